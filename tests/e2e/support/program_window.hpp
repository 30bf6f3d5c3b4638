#pragma once

#include "support/child_process.hpp"
#include "support/screenshot.hpp"
#include "support/x_connection.hpp"

#include <tl/expected.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace e2e {

/// One run of the program under test on a display: its process, its window and the last
/// picture taken of it. The window is the one the process made, so that several runs of the
/// program, all titled alike, can play side by side.
class ProgramWindow {
public:
    /// Starts the program with DISPLAY and `extra` on top of the base environment and waits at
    /// most `bound` for its window. An ASAN_OPTIONS in `extra` adds to the base's options.
    [[nodiscard]] static tl::expected<ProgramWindow, std::string>
    launch(const std::string& display, const Environment& extra, std::chrono::milliseconds bound);

    [[nodiscard]] ChildProcess& process() { return process_; }
    [[nodiscard]] const ChildProcess& process() const { return process_; }
    [[nodiscard]] WindowId window() const { return window_; }
    /// The connection that looks at this window.
    [[nodiscard]] XConnection& viewer() { return viewer_; }

    /// Pictures of the window until `shows` holds for one, which is returned, or `bound`
    /// passes. Each is kept as `last_shot()`; a window that cannot be read fails the test.
    std::optional<Screenshot> wait_for(const std::function<bool(const Screenshot&)>& shows,
                                       std::chrono::milliseconds bound);
    /// The last picture `wait_for` took, for a person to look at after a failure.
    [[nodiscard]] const std::optional<Screenshot>& last_shot() const { return last_shot_; }

    /// Clicks the window at (`x`, `y`).
    [[nodiscard]] tl::expected<void, std::string> click(int x, int y);
    /// The same in the middle of `target`.
    [[nodiscard]] tl::expected<void, std::string> click(const PixelRect& target);

    /// Presses and releases `keys` in the window, an xdotool key sequence such as "r".
    [[nodiscard]] tl::expected<void, std::string> press_keys(std::string_view keys);
    /// Holds `key` down in the window until `release_key`.
    [[nodiscard]] tl::expected<void, std::string> hold_key(std::string_view key);
    [[nodiscard]] tl::expected<void, std::string> release_key(std::string_view key);

private:
    ProgramWindow(std::string display, XConnection viewer, ChildProcess process, WindowId window)
        : display_(std::move(display)), viewer_(std::move(viewer)), process_(std::move(process)),
          window_(window) {}

    std::string display_;
    XConnection viewer_;
    ChildProcess process_;
    WindowId window_ = 0;
    std::optional<Screenshot> last_shot_;
};

} // namespace e2e
