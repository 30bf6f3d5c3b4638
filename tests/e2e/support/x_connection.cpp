#include "support/x_connection.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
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
    void operator()(T* pointer) const { XFree(pointer); }
};

std::optional<std::string> read_title(Display* display, Window window) {
    const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8_string, &type,
                           &format, &count, &remaining, &raw) == Success &&
        raw != nullptr) {
        const std::unique_ptr<unsigned char, XFreeDeleter<unsigned char>> owned(raw);
        if (type == utf8_string && format == 8) {
            return std::string(reinterpret_cast<const char*>(raw), count);
        }
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        const std::unique_ptr<char, XFreeDeleter<char>> owned(name);
        return std::string(name);
    }
    return std::nullopt;
}

std::optional<Window> find_viewable_window(Display* display, Window parent,
                                           std::string_view title) {
    Window root = 0;
    Window parent_of_parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &parent_of_parent, &children, &count) == 0) {
        return std::nullopt;
    }
    const std::unique_ptr<Window, XFreeDeleter<Window>> owned(children);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            continue;
        }
        if (read_title(display, children[i]) == title) {
            return children[i];
        }
        // Under a window manager the program's window sits inside a frame.
        if (auto nested = find_viewable_window(display, children[i], title)) {
            return nested;
        }
    }
    return std::nullopt;
}

// Scales one channel of a pixel to 8 bits whatever the visual's mask.
std::uint8_t read_channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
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
    return find_viewable_window(display, DefaultRootWindow(display), title);
}

tl::expected<WindowId, std::string> XConnection::wait_for_window(std::string_view title,
                                                                 std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        if (auto found = find_window(title)) {
            return *found;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return tl::unexpected("no mapped window titled \"" + std::string(title) + "\" within " +
                                  std::to_string(bound.count()) + " ms");
        }
        // Plain polling keeps this free of event plumbing; 20 ms is far below start-up time.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

tl::expected<WindowSize, std::string> XConnection::read_window_size(WindowId window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_.get(), window, &attributes) == 0) {
        return tl::unexpected(std::string("the window is gone"));
    }
    return WindowSize{attributes.width, attributes.height};
}

tl::expected<WindowPoint, std::string> XConnection::read_pointer(WindowId window) {
    Window root = 0;
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    WindowPoint point;
    unsigned int buttons = 0;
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
    return capture_area(window, {0, 0, size->width, size->height});
}

tl::expected<Screenshot, std::string> XConnection::capture_area(WindowId window,
                                                                const PixelRect& area) {
    auto* display = display_.get();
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
    event.xclient.data.l[0] = static_cast<long>(wm_delete_window);
    event.xclient.data.l[1] = CurrentTime;
    if (XSendEvent(display, window, False, NoEventMask, &event) == 0) {
        return tl::unexpected(std::string("XSendEvent failed"));
    }
    XSync(display, False);
    return {};
}

} // namespace e2e
