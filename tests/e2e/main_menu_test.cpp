#include "support/child_process.hpp"
#include "support/display_test.hpp"
#include "support/screenshot.hpp"
#include "support/tools.hpp"
#include "support/x_connection.hpp"
#include "support/x_input.hpp"
#include "support/xvfb_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr e2e::Rgb screen_background{26, 38, 51};
constexpr e2e::Rgb button_blue{51, 102, 204};
constexpr e2e::Rgb secondary_grey{77, 77, 89};
constexpr e2e::WindowSize window_size{1280, 720};
constexpr int button_width = 300;
constexpr int button_height = 60;

// Generous: the sanitizer build starts several times slower than the optimised one.
constexpr auto window_bound = 30s;
constexpr auto exit_bound = 15s;

// Patches large enough to be a button; the blue inside a label's letters ("o", "B") is
// enclosed by text pixels and forms small patches of its own.
std::vector<e2e::PixelRect> find_button_patches(const e2e::Screenshot& shot, e2e::Rgb colour) {
    std::vector<e2e::PixelRect> patches;
    for (const auto& region : e2e::find_regions(shot, colour)) {
        if (region.pixel_count >= 1000) {
            patches.push_back(region.bounds);
        }
    }
    return patches;
}

bool shows_the_buttons(const e2e::Screenshot& shot) {
    return find_button_patches(shot, button_blue).size() == 2 &&
           find_button_patches(shot, secondary_grey).size() == 1;
}

int centre_x(const e2e::PixelRect& rect) {
    return rect.x + rect.width / 2;
}
int centre_y(const e2e::PixelRect& rect) {
    return rect.y + rect.height / 2;
}

// The real program on an X server of the test's own, with nothing else on the display.
class MainMenu : public e2e::DisplayTest {
protected:
    struct ShownMenu {
        e2e::WindowId window = 0;
        e2e::Screenshot shot;
    };

    void TearDown() override {
        if (!HasFailure()) {
            return;
        }
        if (last_shot_) {
            const auto* test = testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(test->test_suite_name()) + "." + test->name() + ".ppm";
            std::replace(name.begin(), name.end(), '/', '_');
            const auto path = std::filesystem::path(testing::TempDir()) / name;
            if (e2e::write_ppm(*last_shot_, path)) {
                std::cerr << "last screenshot: " << path.string() << '\n';
            }
        }
        if (program_) {
            program_->stop(2s);
            std::cerr << "program output:\n"
                      << program_->output() << "program errors:\n"
                      << program_->errors();
        }
    }

    // Starts the program with DISPLAY and `extra` on top of the base environment.
    tl::expected<void, std::string> launch(const e2e::Environment& extra = {}) {
        e2e::ChildProcess::Options options;
        options.environment = e2e::make_base_environment();
        options.environment["DISPLAY"] = server_->display();
        // In the sanitizer build, leaks are the unit tests' business: at exit the GL driver,
        // already unloaded, leaves blocks that no suppression can name, and the report would
        // turn a clean exit into status 1. Memory errors still fail the program.
        auto& asan_options = options.environment["ASAN_OPTIONS"];
        asan_options += asan_options.empty() ? "detect_leaks=0" : ":detect_leaks=0";
        for (const auto& [name, value] : extra) {
            options.environment[name] = value;
        }
        auto program = e2e::ChildProcess::start(e2e::vantorel_program, std::move(options));
        if (!program) {
            return tl::unexpected(program.error());
        }
        program_.emplace(std::move(*program));
        return {};
    }

    // Takes pictures of the window until its first frame shows the three buttons; the last
    // picture either way, so that a failure can show what was there.
    tl::expected<e2e::Screenshot, std::string> capture_menu(e2e::WindowId window) {
        const auto deadline = std::chrono::steady_clock::now() + window_bound;
        while (true) {
            auto shot = viewer_->capture_window(window);
            if (!shot) {
                return shot;
            }
            last_shot_ = *shot;
            if (shows_the_buttons(*shot) || std::chrono::steady_clock::now() >= deadline) {
                return shot;
            }
            std::this_thread::sleep_for(50ms);
        }
    }

    // Starts the program and waits for its window and the menu's first picture.
    tl::expected<ShownMenu, std::string> show_menu(const e2e::Environment& extra = {}) {
        if (auto launched = launch(extra); !launched) {
            return tl::unexpected(launched.error());
        }
        const auto window = viewer_->wait_for_window("Vantorel", window_bound);
        if (!window) {
            return tl::unexpected(window.error());
        }
        auto shot = capture_menu(*window);
        if (!shot) {
            return tl::unexpected(shot.error());
        }
        return ShownMenu{*window, std::move(*shot)};
    }

    std::optional<e2e::ChildProcess> program_;
    std::optional<e2e::Screenshot> last_shot_;
};

struct Renderer {
    std::string_view name;
    e2e::Environment environment;
};

void PrintTo(const Renderer& renderer, std::ostream* out) {
    *out << renderer.name;
}

class MainMenuWindow : public MainMenu, public testing::WithParamInterface<Renderer> {};

TEST_P(MainMenuWindow, ShowsTheThreeButtonsOnTheScreenBackground) {
    const auto menu = show_menu(GetParam().environment);
    ASSERT_TRUE(menu) << menu.error();
    EXPECT_EQ(viewer_->read_window_size(menu->window), window_size);
    const auto& shot = menu->shot;
    ASSERT_EQ(shot.width, window_size.width);
    ASSERT_EQ(shot.height, window_size.height);

    // The root covers the window: the background fills the corners and most of the area.
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{shot.width - 1, 0}, std::pair{0, shot.height - 1},
          std::pair{shot.width - 1, shot.height - 1}}) {
        EXPECT_EQ(shot.at(x, y), screen_background) << "at (" << x << ", " << y << ")";
    }
    const auto area = static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height);
    EXPECT_GT(e2e::count_pixels(shot, screen_background), area * 8 / 10);

    auto blue = find_button_patches(shot, button_blue);
    const auto grey = find_button_patches(shot, secondary_grey);
    ASSERT_EQ(blue.size(), 2U) << "large patches of button blue";
    ASSERT_EQ(grey.size(), 1U) << "large patches of secondary grey";
    std::sort(blue.begin(), blue.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    for (const auto& button : {blue[0], blue[1], grey[0]}) {
        SCOPED_TRACE(testing::PrintToString(button));
        EXPECT_EQ(button.width, button_width);
        EXPECT_EQ(button.height, button_height);
        // One centred column: "Jugar vs Bot", "Jugar Online", then "Salir".
        EXPECT_EQ(centre_x(button), shot.width / 2);
    }
    EXPECT_LT(blue[1].y, grey[0].y);
}

INSTANTIATE_TEST_SUITE_P(E2e, MainMenuWindow,
                         testing::Values(Renderer{"DefaultRenderer", {}},
                                         Renderer{"SoftwareRenderer",
                                                  {{"SDL_RENDER_DRIVER", "software"},
                                                   {"SDL_FRAMEBUFFER_ACCELERATION", "0"}}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(MainMenu, ClickOnSalirEndsTheProgramWithStatusZero) {
    const auto menu = show_menu();
    ASSERT_TRUE(menu) << menu.error();
    const auto grey = find_button_patches(menu->shot, secondary_grey);
    ASSERT_EQ(grey.size(), 1U) << "\"Salir\" not found";

    const auto clicked = e2e::click_in_window(server_->display(), menu->window, centre_x(grey[0]),
                                              centre_y(grey[0]));
    ASSERT_TRUE(clicked) << clicked.error();

    const auto status = program_->wait_for_exit(exit_bound);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(*status, (e2e::ExitStatus{0, std::nullopt}));
}

TEST_F(MainMenu, CloseRequestEndsTheProgramWithStatusZero) {
    // Once the menu shows, the program is in its frame loop, where a close request is read.
    const auto menu = show_menu();
    ASSERT_TRUE(menu) << menu.error();

    const auto sent = viewer_->send_close_request(menu->window);
    ASSERT_TRUE(sent) << sent.error();

    const auto status = program_->wait_for_exit(exit_bound);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(*status, (e2e::ExitStatus{0, std::nullopt}));
}

} // namespace
