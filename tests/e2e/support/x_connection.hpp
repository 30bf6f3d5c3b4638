#pragma once

#include "support/screenshot.hpp"

#include <sys/types.h>
#include <tl/expected.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Xlib's own type; its header is kept out of ours for the macros it defines (None, Status...).
struct _XDisplay;

namespace e2e {

/// An X window id.
using WindowId = unsigned long;

/// A point in a window, in pixels from its top left.
struct WindowPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const WindowPoint&, const WindowPoint&) = default;
};

/// A window's size in pixels.
struct WindowSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

/// A connection to an X display that finds windows, reads their size and pixels, and asks
/// them to close as a window manager would.
class XConnection {
public:
    /// Connects to `display` (such as ":3").
    [[nodiscard]] static tl::expected<XConnection, std::string> open(const std::string& display);

    XConnection(XConnection&&) noexcept = default;
    XConnection& operator=(XConnection&&) noexcept = default;
    ~XConnection();

    /// The mapped window titled exactly `title`, if there is one now.
    [[nodiscard]] std::optional<WindowId> find_window(std::string_view title);

    /// The mapped window titled exactly `title` that process `owner` made (its _NET_WM_PID),
    /// if there is one now: programs that share a title are told apart by their process.
    [[nodiscard]] std::optional<WindowId> find_window(std::string_view title, pid_t owner);

    /// Waits at most `bound` for a mapped window titled exactly `title`.
    [[nodiscard]] tl::expected<WindowId, std::string>
    wait_for_window(std::string_view title, std::chrono::milliseconds bound);
    /// Waits at most `bound` for a mapped window titled exactly `title` made by `owner`.
    [[nodiscard]] tl::expected<WindowId, std::string>
    wait_for_window(std::string_view title, pid_t owner, std::chrono::milliseconds bound);

    /// The window's current size.
    [[nodiscard]] tl::expected<WindowSize, std::string> read_window_size(WindowId window);

    /// Where the window's top left is on the screen.
    [[nodiscard]] tl::expected<WindowPoint, std::string> read_window_position(WindowId window);

    /// Moves the window so that its top left is at `target` on the screen, as a window manager
    /// would, and waits at most `bound` for the server to have done it.
    [[nodiscard]] tl::expected<void, std::string> move_window(WindowId window, WindowPoint target,
                                                              std::chrono::milliseconds bound);

    /// Where the pointer is, relative to the window's top left (outside it when the pointer is).
    [[nodiscard]] tl::expected<WindowPoint, std::string> read_pointer(WindowId window);

    /// The window's pixels as the X server holds them.
    [[nodiscard]] tl::expected<Screenshot, std::string> capture_window(WindowId window);
    /// The pixels of `area` of the window, which must lie inside it: cheaper than the whole
    /// window when a test watches one part of it closely.
    [[nodiscard]] tl::expected<Screenshot, std::string> capture_area(WindowId window,
                                                                     const PixelRect& area);

    /// Sends WM_DELETE_WINDOW, the close request of the window's close button; refuses when
    /// the window does not take that request.
    [[nodiscard]] tl::expected<void, std::string> send_close_request(WindowId window);

    /// The Xlib display, for tests that make windows of their own.
    [[nodiscard]] _XDisplay* native() const { return display_.get(); }

private:
    struct DisplayCloser {
        void operator()(_XDisplay* display) const;
    };

    explicit XConnection(_XDisplay* display) : display_(display) {}

    std::unique_ptr<_XDisplay, DisplayCloser> display_;
};

} // namespace e2e
