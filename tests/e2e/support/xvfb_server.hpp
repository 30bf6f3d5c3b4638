#pragma once

#include "support/child_process.hpp"
#include "support/x_connection.hpp"

#include <tl/expected.hpp>

#include <chrono>
#include <string>
#include <utility>

namespace e2e {

/// A virtual X server of the test's own, on a display that it picks itself (so that tests
/// running side by side never collide), stopped when the object goes.
class XvfbServer {
public:
    /// The size of the screen unless a test asks for another.
    static constexpr WindowSize default_screen{1920, 1080};

    /// Starts Xvfb with one 24-bit screen of `screen` and waits at most `bound` for it to
    /// report its display.
    [[nodiscard]] static tl::expected<XvfbServer, std::string>
    start(std::chrono::milliseconds bound, WindowSize screen = default_screen);

    XvfbServer(XvfbServer&& other) noexcept
        : process_(std::move(other.process_)), display_(std::exchange(other.display_, {})) {}
    XvfbServer& operator=(XvfbServer&&) = delete;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer();

    /// The display name, such as ":3", for DISPLAY and XOpenDisplay. Once the server stops, the
    /// number goes back to the pool, and a server started beside it may take it at once.
    [[nodiscard]] const std::string& display() const { return display_; }
    /// The server's process id.
    [[nodiscard]] pid_t pid() const { return process_.pid(); }

private:
    XvfbServer(ChildProcess process, std::string display)
        : process_(std::move(process)), display_(std::move(display)) {}

    ChildProcess process_;
    std::string display_;
};

} // namespace e2e
