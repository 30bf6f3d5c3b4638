/*
 * Wraps one Xlib connection for the tests: it finds a mapped window by title and optionally by its
 * owner's _NET_WM_PID, waits for one to appear, reads a window's size, position and pointer, moves
 * it, captures its pixels as 8-bit RGB and sends it a WM_DELETE_WINDOW request. Lookups walk the
 * window tree from the root on each try instead of listening for events, and the waits are polling
 * loops with a deadline. open installs a handler that swallows X errors, so requests on a vanished
 * window show only as failing return values.
 */
#include "support/x_connection.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace e2e {
namespace {

// Xlib's default error handler ends the process, and a window under test may vanish between
// two requests (the program exits while we look). Failures show in the return values.
int ignore_x_error(Display* /*display*/, XErrorEvent* /*event*/) {
    return 0;
}

template <typename T>
struct XFreeDeleter {
    // Releases through XFree the buffers Xlib hands back for properties, child lists, names and
    // protocol lists.
    void operator()(T* pointer) const { XFree(pointer); }
};

// One property of a window, as the server holds it.
struct Property {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    std::unique_ptr<unsigned char, XFreeDeleter<unsigned char>> data;
};

// The property `name` of `window` in `type`, at most `length` 32-bit units of it; nothing when
// the window has none.
std::optional<Property> read_property(Display* display, Window window, const char* name, Atom type,
                                      long length) {
    Property property;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    // Offset 0 and delete False leave the property in place; the server fills in type, format and
    // count, where count is in units of the format, so 8-bit data counts bytes.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, length, False,
                           type, &property.type, &property.format, &property.count, &remaining,
                           &raw) != Success ||
        raw == nullptr) {
        // A missing property yields a null buffer, so both cases mean no property.
        return std::nullopt;
    }
    property.data.reset(raw);
    return property;
}

std::optional<std::string> read_title(Display* display, Window window) {
    const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
    // The UTF-8 _NET_WM_NAME is tried first, up to 1024 units (4096 bytes), and is taken by count
    // rather than up to a terminator.
    if (const auto name = read_property(display, window, "_NET_WM_NAME", utf8_string, 1024);
        name && name->type == utf8_string && name->format == 8) {
        return std::string(reinterpret_cast<const char*>(name->data.get()), name->count);
    }
    char* name = nullptr;
    // Falls back to WM_NAME; the string is copied before the guard frees the buffer at the end of
    // the scope.
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        const std::unique_ptr<char, XFreeDeleter<char>> owned(name);
        return std::string(name);
    }
    return std::nullopt;
}

std::optional<pid_t> read_owner(Display* display, Window window) {
    const auto pid = read_property(display, window, "_NET_WM_PID", XA_CARDINAL, 1);
    // Any other shape, such as a pid stored in 8-bit format, counts as no owner.
    if (!pid || pid->type != XA_CARDINAL || pid->format != 32 || pid->count != 1) {
        return std::nullopt;
    }
    // Xlib hands 32-bit properties over as longs.
    return static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(pid->data.get()));
}

// The first viewable window under `parent`, depth first, for which `wanted` holds.
std::optional<Window> find_viewable_window(Display* display, Window parent,
                                           const std::function<bool(Window)>& wanted) {
    Window root = 0;
    Window parent_of_parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Fails when parent no longer exists, which ends this branch of the search.
    if (XQueryTree(display, parent, &root, &parent_of_parent, &children, &count) == 0) {
        return std::nullopt;
    }
    const std::unique_ptr<Window, XFreeDeleter<Window>> owned(children);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // A child that is unmapped, or has an unmapped ancestor, is skipped with everything below
        // it.
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            continue;
        }
        if (wanted(children[i])) {
            return children[i];
        }
        // Under a window manager the program's window sits inside a frame.
        if (auto nested = find_viewable_window(display, children[i], wanted)) {
            return nested;
        }
    }
    return std::nullopt;
}

template <typename Find>
tl::expected<WindowId, std::string> wait_until_found(const Find& find, std::string_view wanted,
                                                     std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        // Tried before the deadline check, so a bound of 0 still makes one attempt.
        if (auto found = find()) {
            return *found;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return tl::unexpected("no mapped window " + std::string(wanted) + " within " +
                                  std::to_string(bound.count()) + " ms");
        }
        // Plain polling keeps this free of event plumbing; 20 ms is far below start-up time.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Scales one channel of a pixel to 8 bits whatever the visual's mask.
std::uint8_t read_channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    // For a 5-bit mask 0xF800, shift is 11 and max 31; value 16 gives (16 * 255 + 15) / 31 = 132
    // and value 31 gives 255, the max / 2 term rounding to nearest.
    const auto shift = std::countr_zero(mask);
    const auto max = mask >> shift;
    const auto value = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

} // namespace

void XConnection::DisplayCloser::operator()(_XDisplay* display) const {
    XCloseDisplay(display);
}

tl::expected<XConnection, std::string> XConnection::open(const std::string& display) {
    // The handler is process-wide, so from here on every connection in the process ignores X
    // errors, not only this one.
    XSetErrorHandler(&ignore_x_error);
    Display* opened = XOpenDisplay(display.c_str());
    if (opened == nullptr) {
        return tl::unexpected("cannot connect to X display " + display);
    }
    return XConnection(opened);
}

XConnection::~XConnection() = default;

std::optional<WindowId> XConnection::find_window(std::string_view title) {
    auto* display = display_.get();
    return find_viewable_window(display, DefaultRootWindow(display), [&](Window window) {
        return read_title(display, window) == title;
    });
}

std::optional<WindowId> XConnection::find_window(std::string_view title, pid_t owner) {
    auto* display = display_.get();
    return find_viewable_window(display, DefaultRootWindow(display), [&](Window window) {
        // The pid is checked first, so titles are read only for the owner's windows; a window
        // without a pid never matches.
        return read_owner(display, window) == owner && read_title(display, window) == title;
    });
}

tl::expected<WindowId, std::string> XConnection::wait_for_window(std::string_view title,
                                                                 std::chrono::milliseconds bound) {
    return wait_until_found([&] { return find_window(title); },
                            "titled \"" + std::string(title) + "\"", bound);
}

tl::expected<WindowId, std::string>
XConnection::wait_for_window(std::string_view title, pid_t owner, std::chrono::milliseconds bound) {
    return wait_until_found(
        [&] { return find_window(title, owner); },
        "titled \"" + std::string(title) + "\" of process " + std::to_string(owner), bound);
}

tl::expected<WindowSize, std::string> XConnection::read_window_size(WindowId window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_.get(), window, &attributes) == 0) {
        return tl::unexpected(std::string("the window is gone"));
    }
    return WindowSize{attributes.width, attributes.height};
}

tl::expected<WindowPoint, std::string> XConnection::read_window_position(WindowId window) {
    auto* display = display_.get();
    WindowPoint position;
    Window child = 0;
    // Translating the window's origin to root coordinates gives its place on the screen even when
    // it sits inside a frame.
    if (XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &position.x,
                              &position.y, &child) == 0) {
        return tl::unexpected(std::string("the window is gone"));
    }
    return position;
}

tl::expected<void, std::string> XConnection::move_window(WindowId window, WindowPoint target,
                                                         std::chrono::milliseconds bound) {
    // The sync makes the server take the move before polling starts; a window manager may still
    // place the window later, hence the loop until the position matches or bound passes.
    XMoveWindow(display_.get(), window, target.x, target.y);
    XSync(display_.get(), False);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        const auto position = read_window_position(window);
        if (!position) {
            return tl::unexpected(position.error());
        }
        if (*position == target) {
            return {};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return tl::unexpected("the window stayed at (" + std::to_string(position->x) + ", " +
                                  std::to_string(position->y) + ")");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

tl::expected<WindowPoint, std::string> XConnection::read_pointer(WindowId window) {
    Window root = 0;
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    WindowPoint point;
    unsigned int buttons = 0;
    // The point is relative to window; the root coordinates are discarded.
    if (XQueryPointer(display_.get(), window, &root, &child, &root_x, &root_y, &point.x, &point.y,
                      &buttons) == 0) {
        return tl::unexpected(
            std::string("the pointer is on another screen or the window is gone"));
    }
    return point;
}

tl::expected<Screenshot, std::string> XConnection::capture_window(WindowId window) {
    auto size = read_window_size(window);
    if (!size) {
        return tl::unexpected(size.error());
    }
    // The whole window from its origin, at the size it has at this moment.
    return capture_area(window, {0, 0, size->width, size->height});
}

tl::expected<Screenshot, std::string> XConnection::capture_area(WindowId window,
                                                                const PixelRect& area) {
    auto* display = display_.get();
    // AllPlanes with ZPixmap returns whole pixel values, which read_channel then splits with the
    // image's own masks.
    XImage* raw = XGetImage(display, window, area.x, area.y, static_cast<unsigned int>(area.width),
                            static_cast<unsigned int>(area.height), AllPlanes, ZPixmap);
    if (raw == nullptr) {
        return tl::unexpected(std::string("cannot read the window's pixels"));
    }
    // XDestroyImage is a macro that calls the image's own destroy function.
    const auto destroy = [](XImage* image) { XDestroyImage(image); };
    const std::unique_ptr<XImage, decltype(destroy)> image(raw, destroy);
    Screenshot shot{area.width, area.height, {}};
    shot.pixels.reserve(static_cast<std::size_t>(shot.width) *
                        static_cast<std::size_t>(shot.height));
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            // XGetPixel handles whatever depth and byte order the image has.
            const auto pixel = XGetPixel(image.get(), x, y);
            shot.pixels.push_back({read_channel(pixel, image->red_mask),
                                   read_channel(pixel, image->green_mask),
                                   read_channel(pixel, image->blue_mask)});
        }
    }
    return shot;
}

tl::expected<void, std::string> XConnection::send_close_request(WindowId window) {
    auto* display = display_.get();
    const Atom wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);

    Atom* protocols = nullptr;
    int count = 0;
    bool accepts = false;
    if (XGetWMProtocols(display, window, &protocols, &count) != 0) {
        const std::unique_ptr<Atom, XFreeDeleter<Atom>> owned(protocols);
        for (int i = 0; i < count; ++i) {
            // Accepts if any listed atom is WM_DELETE_WINDOW; a window with no WM_PROTOCOLS
            // property leaves accepts false.
            accepts = accepts || protocols[i] == wm_delete_window;
        }
    }
    if (!accepts) {
        return tl::unexpected(std::string("the window does not take WM_DELETE_WINDOW"));
    }

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = wm_protocols;
    event.xclient.format = 32;
    // Laid out as a window manager's delete request: type WM_PROTOCOLS, first word the protocol
    // atom, second a timestamp.
    event.xclient.data.l[0] = static_cast<long>(wm_delete_window);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask and no propagation, the event goes to the client that created the
    // window.
    if (XSendEvent(display, window, False, NoEventMask, &event) == 0) {
        return tl::unexpected(std::string("XSendEvent failed"));
    }
    // Makes sure the server has the request before the call returns and the test starts waiting
    // for its effect.
    XSync(display, False);
    return {};
}

} // namespace e2e
