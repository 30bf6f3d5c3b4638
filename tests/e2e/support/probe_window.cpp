/*
 * Opens its own X connection, creates and maps a plain window on it, and lets a test paint it, tag
 * it with a process id and wait for the clicks, key presses and close requests it receives. Each
 * wait goes through wait_for_event, which reads the queue until the wanted type arrives and drops
 * every other event it passes, so a key press that arrives while a test waits for a click is lost.
 * set_owner and fill end with XSync, so another connection looking at the window sees the change
 * at once.
 */
#include "support/probe_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

namespace e2e {
namespace {

// Waits at most `bound` for an event of `type`, dropping the others.
std::optional<XEvent> wait_for_event(Display* display, int type, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == type) {
                return event;
            }
        }
        // Rounded up, so a remainder of 0.4 ms becomes 1 ms and poll still waits, instead of the
        // zero check below ending the wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        // Sleeps until the server sends something or the time runs out; poll's result is not
        // needed, because the loop drains the queue and rechecks the deadline either way.
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(left.count()));
    }
}

// Packs the channels as red, green, blue from high to low: Rgb{1, 2, 3} gives (1 << 16) | (2 << 8)
// | 3 = 66051.
unsigned long pixel_of(Rgb colour) {
    // Xvfb's 24-bit screen is TrueColor with the usual masks.
    return (static_cast<unsigned long>(colour.r) << 16) |
           (static_cast<unsigned long>(colour.g) << 8) | colour.b;
}

} // namespace

tl::expected<ProbeWindow, std::string> ProbeWindow::create(const std::string& display,
                                                           const std::string& title, Rgb background,
                                                           bool takes_close_request,
                                                           std::chrono::milliseconds bound) {
    auto connection = XConnection::open(display);
    if (!connection) {
        return tl::unexpected(connection.error());
    }
    auto* native = connection->native();
    // Placed at (100, 50) on the root with a zero border, so the whole window shows the
    // background.
    const Window window = XCreateSimpleWindow(native, DefaultRootWindow(native), 100, 50, 200, 100,
                                              0, 0, pixel_of(background));
    XStoreName(native, window, title.c_str());
    if (takes_close_request) {
        Atom delete_window = XInternAtom(native, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(native, window, &delete_window, 1);
    }
    // ClientMessage needs no mask here, since such events reach the window whatever it selects.
    XSelectInput(native, window, ExposureMask | ButtonPressMask | KeyPressMask);
    XMapWindow(native, window);
    // Returning only after Expose means the server has mapped and shown the window, so a capture
    // or click made right after create meets a visible window.
    if (!wait_for_event(native, Expose, bound)) {
        return tl::unexpected(std::string("the probe window was never exposed"));
    }
    return ProbeWindow(std::move(*connection), window);
}

void ProbeWindow::set_owner(pid_t owner) {
    auto* native = connection_.native();
    // Xlib takes 32-bit properties as longs.
    const long value = owner;
    XChangeProperty(native, window_, XInternAtom(native, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(native, False);
}

void ProbeWindow::fill(PixelRect rect, Rgb colour) {
    auto* native = connection_.native();
    const GC gc = XCreateGC(native, window_, 0, nullptr);
    XSetForeground(native, gc, pixel_of(colour));
    XFillRectangle(native, window_, gc, rect.x, rect.y, static_cast<unsigned int>(rect.width),
                   static_cast<unsigned int>(rect.height));
    XFreeGC(native, gc);
    XSync(native, False);
}

std::optional<ProbeWindow::Click> ProbeWindow::wait_for_click(std::chrono::milliseconds bound) {
    const auto event = wait_for_event(connection_.native(), ButtonPress, bound);
    if (!event) {
        return std::nullopt;
    }
    return Click{event->xbutton.x, event->xbutton.y, event->xbutton.button};
}

std::optional<ProbeWindow::KeyEvent> ProbeWindow::wait_for_key(std::chrono::milliseconds bound) {
    auto event = wait_for_event(connection_.native(), KeyPress, bound);
    if (!event) {
        return std::nullopt;
    }
    // Index 0 picks the unshifted keysym, so Shift+a reports "a" with shift true; a keysym with no
    // name gives an empty string.
    const char* name = XKeysymToString(XLookupKeysym(&event->xkey, 0));
    return KeyEvent{name != nullptr ? name : "", (event->xkey.state & ShiftMask) != 0};
}

bool ProbeWindow::wait_for_close_request(std::chrono::milliseconds bound) {
    auto* native = connection_.native();
    const auto event = wait_for_event(native, ClientMessage, bound);
    // A ClientMessage of any other kind ends the wait with false instead of waiting for a later
    // one.
    return event && event->xclient.message_type == XInternAtom(native, "WM_PROTOCOLS", False) &&
           static_cast<Atom>(event->xclient.data.l[0]) ==
               XInternAtom(native, "WM_DELETE_WINDOW", False);
}

} // namespace e2e
