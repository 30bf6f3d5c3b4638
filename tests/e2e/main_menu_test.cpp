#include "support/child_process.hpp"
#include "support/program_test.hpp"
#include "support/screenshot.hpp"
#include "support/x_connection.hpp"

#include <gtest/gtest.h>
#include <tl/expected.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr e2e::Rgb screen_background{26, 38, 51};
constexpr e2e::Rgb button_blue{51, 102, 204};
constexpr e2e::Rgb secondary_grey{77, 77, 89};
constexpr e2e::WindowSize window_size{1280, 720};
constexpr int button_width = 300;
constexpr int button_height = 60;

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

class MainMenu : public e2e::ProgramTest {
protected:
    // Starts the program and waits for the menu's first picture with the three buttons; the
    // last picture if none shows them, so that the checks can say what was there instead.
    tl::expected<e2e::Screenshot, std::string> show_menu(const e2e::Environment& extra = {}) {
        if (auto launched = launch(extra); !launched) {
            return tl::unexpected(launched.error());
        }
        if (auto shot = wait_for(shows_the_buttons, window_bound)) {
            return std::move(*shot);
        }
        if (!program_->last_shot()) {
            return tl::unexpected(std::string("no picture of the window"));
        }
        return *program_->last_shot();
    }
};

struct Renderer {
    std::string_view name;
    e2e::Environment environment;
    /// The driver SDL should end up with.
    std::string_view driver;
};

void PrintTo(const Renderer& renderer, std::ostream* out) {
    *out << renderer.name;
}

class MainMenuWindow : public MainMenu, public testing::WithParamInterface<Renderer> {};

TEST_P(MainMenuWindow, ShowsTheThreeButtonsOnTheScreenBackground) {
    // The backend names the renderer that SDL chose in the log.
    e2e::Environment environment = GetParam().environment;
    environment["SPDLOG_LEVEL"] = "engine::backend=info";
    const auto menu = show_menu(environment);
    ASSERT_TRUE(menu) << menu.error();
    EXPECT_EQ(viewer_->read_window_size(program_->window()), window_size);
    const auto& shot = *menu;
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

    const auto sent = viewer_->send_close_request(program_->window());
    ASSERT_TRUE(sent) << sent.error();
    ASSERT_TRUE(program_->process().wait_for_exit(exit_bound));
    EXPECT_NE(program_->process().output().find("Renderizador: " + std::string(GetParam().driver)),
              std::string::npos)
        << program_->process().output();
}

INSTANTIATE_TEST_SUITE_P(
    E2e, MainMenuWindow,
    // The program's own choice (SDL's software renderer) and the one a
    // user can still pick instead.
    testing::Values(Renderer{"DefaultRenderer", {}, "software"},
                    Renderer{"OpenGlRenderer", {{"SDL_RENDER_DRIVER", "opengl"}}, "opengl"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MainMenu, ClickOnSalirEndsTheProgramWithStatusZero) {
    const auto menu = show_menu();
    ASSERT_TRUE(menu) << menu.error();
    const auto grey = find_button_patches(*menu, secondary_grey);
    ASSERT_EQ(grey.size(), 1U) << "\"Salir\" not found";

    click(grey[0]);
    ASSERT_FALSE(HasFatalFailure());

    const auto status = program_->process().wait_for_exit(exit_bound);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(*status, (e2e::ExitStatus{0, std::nullopt}));
}

TEST_F(MainMenu, CloseRequestEndsTheProgramWithStatusZero) {
    // Once the menu shows, the program is in its frame loop, where a close request is read.
    const auto menu = show_menu();
    ASSERT_TRUE(menu) << menu.error();

    const auto sent = viewer_->send_close_request(program_->window());
    ASSERT_TRUE(sent) << sent.error();

    const auto status = program_->process().wait_for_exit(exit_bound);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(*status, (e2e::ExitStatus{0, std::nullopt}));
}

} // namespace
