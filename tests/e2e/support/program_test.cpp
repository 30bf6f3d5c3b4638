#include "support/program_test.hpp"

#include "support/tools.hpp"
#include "support/x_input.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <thread>
#include <utility>

namespace e2e {

void ProgramTest::TearDown() {
    if (!HasFailure()) {
        return;
    }
    if (last_shot_) {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name() + ".ppm";
        // Parameterised tests carry slashes in their names.
        std::replace(name.begin(), name.end(), '/', '_');
        const auto path = std::filesystem::path(testing::TempDir()) / name;
        if (write_ppm(*last_shot_, path)) {
            std::cerr << "last screenshot: " << path.string() << '\n';
        }
    }
    if (program_) {
        // Its output is complete only once it has ended.
        program_->stop(std::chrono::seconds(2));
        std::cerr << "program output:\n"
                  << program_->output() << "program errors:\n"
                  << program_->errors();
    }
}

tl::expected<void, std::string> ProgramTest::launch(const Environment& extra) {
    ChildProcess::Options options;
    options.environment = make_base_environment();
    options.environment["DISPLAY"] = server_->display();
    // In the sanitizer build, leaks are the unit tests' business: at exit the GL driver, already
    // unloaded, leaves blocks that no suppression can name, and the report would turn a clean
    // exit into status 1. Memory errors still fail the program.
    auto& asan_options = options.environment["ASAN_OPTIONS"];
    asan_options += asan_options.empty() ? "detect_leaks=0" : ":detect_leaks=0";
    for (const auto& [name, value] : extra) {
        options.environment[name] = value;
    }
    auto program = ChildProcess::start(vantorel_program, std::move(options));
    if (!program) {
        return tl::unexpected(program.error());
    }
    program_.emplace(std::move(*program));
    const auto window = viewer_->wait_for_window("Vantorel", window_bound);
    if (!window) {
        return tl::unexpected(window.error());
    }
    window_ = *window;
    return {};
}

std::optional<Screenshot> ProgramTest::wait_for(const std::function<bool(const Screenshot&)>& shows,
                                                std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        auto shot = viewer_->capture_window(window_);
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

void ProgramTest::click(int x, int y) {
    const auto clicked = click_in_window(server_->display(), window_, x, y);
    ASSERT_TRUE(clicked) << clicked.error();
}

void ProgramTest::click(const PixelRect& target) {
    click(target.x + target.width / 2, target.y + target.height / 2);
}

} // namespace e2e
