#include "support/program_window.hpp"

#include "support/tools.hpp"
#include "support/x_input.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

namespace e2e {

tl::expected<ProgramWindow, std::string> ProgramWindow::launch(const std::string& display,
                                                               const Environment& extra,
                                                               std::chrono::milliseconds bound) {
    auto viewer = XConnection::open(display);
    if (!viewer) {
        return tl::unexpected(viewer.error());
    }
    ChildProcess::Options options;
    options.environment = make_base_environment();
    options.environment["DISPLAY"] = display;
    // In the sanitizer build, leaks are the unit tests' business: at exit the GL driver, already
    // unloaded, leaves blocks that no suppression can name, and the report would turn a clean
    // exit into status 1. Memory errors still fail the program.
    auto& asan_options = options.environment["ASAN_OPTIONS"];
    asan_options += asan_options.empty() ? "detect_leaks=0" : ":detect_leaks=0";
    for (const auto& [name, value] : extra) {
        if (name == "ASAN_OPTIONS") {
            // Added to the base's, so that a test's own options keep the leak check off.
            asan_options += ":" + value;
        } else {
            options.environment[name] = value;
        }
    }
    auto process = ChildProcess::start(vantorel_program, std::move(options));
    if (!process) {
        return tl::unexpected(process.error());
    }
    const auto window = viewer->wait_for_window("Vantorel", process->pid(), bound);
    if (!window) {
        // What it said is the likeliest reason; it is complete once the program has ended.
        process->stop(std::chrono::seconds(2));
        return tl::unexpected(window.error() + "\nprogram output:\n" + process->output() +
                              "program errors:\n" + process->errors());
    }
    return ProgramWindow(display, std::move(*viewer), std::move(*process), *window);
}

std::optional<Screenshot>
ProgramWindow::wait_for(const std::function<bool(const Screenshot&)>& shows,
                        std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        auto shot = viewer_.capture_window(window_);
        if (!shot) {
            ADD_FAILURE() << shot.error();
            return std::nullopt;
        }
        last_shot_ = *shot;
        if (shows(*shot)) {
            return std::move(*shot);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

tl::expected<void, std::string> ProgramWindow::click(int x, int y) {
    return click_in_window(display_, window_, x, y);
}

tl::expected<void, std::string> ProgramWindow::click(const PixelRect& target) {
    return click(target.x + target.width / 2, target.y + target.height / 2);
}

tl::expected<void, std::string> ProgramWindow::press_keys(std::string_view keys) {
    return e2e::press_keys(display_, window_, keys);
}

tl::expected<void, std::string> ProgramWindow::hold_key(std::string_view key) {
    return e2e::hold_key(display_, window_, key);
}

tl::expected<void, std::string> ProgramWindow::release_key(std::string_view key) {
    return e2e::release_key(display_, window_, key);
}

} // namespace e2e
