/*
 * Drives an X display's pointer and keyboard by running xdotool as a child process with DISPLAY
 * set, one run per action, and treats any nonzero exit as a failure that carries xdotool's error
 * output. A click opens its own XConnection to read the pointer. It moves the pointer only when it
 * is elsewhere, polls until the server reports it on the target, and then clicks. Each key helper
 * focuses the window synchronously within the same xdotool command before its key action.
 */
#include "support/x_input.hpp"

#include "support/child_process.hpp"
#include "support/tools.hpp"

#include <chrono>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace e2e {
namespace {

// Runs xdotool once and waits at most 10 seconds for it to exit; a failed wait is prefixed with
// "xdotool", and a nonzero exit reports the status and whatever xdotool wrote to its error stream.
tl::expected<void, std::string> run_xdotool(const std::string& display,
                                            std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.arguments = std::move(arguments);
    options.environment = make_base_environment();
    // Set after the base environment is copied, so this display wins over any DISPLAY it holds.
    options.environment["DISPLAY"] = display;
    auto process = ChildProcess::start(xdotool_program, std::move(options));
    if (!process) {
        return tl::unexpected(process.error());
    }
    auto status = process->wait_for_exit(std::chrono::seconds(10));
    if (!status) {
        return tl::unexpected("xdotool " + status.error());
    }
    if (status->code != 0) {
        std::ostringstream message;
        message << "xdotool ended with " << *status << ": " << process->errors();
        return tl::unexpected(message.str());
    }
    return {};
}

// Waits at most `bound` until the server has the pointer on `target`.
tl::expected<void, std::string> wait_for_pointer(XConnection& viewer, WindowId window,
                                                 WindowPoint target,
                                                 std::chrono::milliseconds bound) {
    // Polls every 5 ms. The pointer is read before the deadline is checked, so even a zero bound
    // reads it once and succeeds when it is already on the target.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        const auto pointer = viewer.read_pointer(window);
        if (!pointer) {
            return tl::unexpected(pointer.error());
        }
        if (*pointer == target) {
            return {};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            std::ostringstream message;
            message << "the pointer stayed at (" << pointer->x << ", " << pointer->y
                    << ") instead of (" << target.x << ", " << target.y << ")";
            return tl::unexpected(message.str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

tl::expected<void, std::string> click_in_window(const std::string& display, WindowId window, int x,
                                                int y) {
    auto viewer = XConnection::open(display);
    if (!viewer) {
        return tl::unexpected(viewer.error());
    }
    // xdotool's synchronous move waits for the pointer to leave where it was, which never happens
    // when it already rests on the target: the move goes without it, only when needed, and the
    // position is confirmed here before the button goes down.
    const WindowPoint target{x, y};
    const auto pointer = viewer->read_pointer(window);
    if (!pointer) {
        return tl::unexpected(pointer.error());
    }
    if (*pointer != target) {
        if (auto moved = run_xdotool(display, {"mousemove", "--window", std::to_string(window),
                                               std::to_string(x), std::to_string(y)});
            !moved) {
            return moved;
        }
        if (auto arrived = wait_for_pointer(*viewer, window, target, std::chrono::seconds(5));
            !arrived) {
            return arrived;
        }
    }
    // With no window argument, the click lands wherever the pointer now is, which the steps above
    // made the target.
    return run_xdotool(display, {"click", "1"});
}

tl::expected<void, std::string> press_keys(const std::string& display, WindowId window,
                                           std::string_view keys) {
    // Without a window manager nothing hands out focus; without focus XTest keys go nowhere.
    return run_xdotool(display, {"windowfocus", "--sync", std::to_string(window), "key",
                                 "--clearmodifiers", std::string(keys)});
}

tl::expected<void, std::string> hold_key(const std::string& display, WindowId window,
                                         std::string_view key) {
    // Unlike press_keys, there is no --clearmodifiers here, so modifiers already held stay as they
    // are while the key is down.
    return run_xdotool(
        display, {"windowfocus", "--sync", std::to_string(window), "keydown", std::string(key)});
}

tl::expected<void, std::string> release_key(const std::string& display, WindowId window,
                                            std::string_view key) {
    // Focuses the window again, so the release goes to the same window even if focus moved while
    // the key was held.
    return run_xdotool(
        display, {"windowfocus", "--sync", std::to_string(window), "keyup", std::string(key)});
}

} // namespace e2e
