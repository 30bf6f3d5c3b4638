/*
 * Tests the main menu of the whole client app on the headless backend. They cover its texts and
 * colours, the mode and state each play button leads to, the exit through the quit button, and the
 * menu's layout. `MainMenuScreen` is run for each system-order seed and steps one frame before
 * each test. `MainMenuLayout` is run for each window size in the default system order and measures
 * the menu's rectangles.
 */
#include "app_setup.hpp"
#include "game_state.hpp"
#include "states.hpp"
#include "ui/common.hpp"
#include "ui/main_menu.hpp"

#include <engine/app/app.hpp>
#include <engine/testing/test_app.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace client::ui::main_menu {
namespace {

namespace eui = engine::ui;
using engine::testing::TestApp;

// The centre of a rectangle, e.g. x 100 and width 300 give 250.
eui::Vec2 centre(const eui::Rect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

/// The program's app over the headless backend, per-frame systems in a shuffled order.
class MainMenuScreen : public ::testing::TestWithParam<std::uint64_t> {
protected:
    // The parameter is already readable in the constructor, so the app is built and stepped once
    // before each test body.
    explicit MainMenuScreen(eui::Size window = {1280, 720}) : test({.window_size = window}) {
        build_client_app(test.app());
        test.app().set_system_order_seed(GetParam());
        test.step();
    }

    TestApp test;
};

TEST_P(MainMenuScreen, FirstFrameShowsTheMenuOnTheScreenBackground) {
    for (const char* text : {"Vantorel", "Jugar vs Bot", "Jugar Online", "Salir", "v1.0.0"}) {
        EXPECT_TRUE(test.has_text(text)) << text;
    }
    const auto root = test.find_one<StateUi>();
    // The screen's root fills the whole default window, so the background colour covers every
    // pixel.
    EXPECT_EQ(test.rect(root), (eui::Rect{0, 0, 1280, 720}));
    EXPECT_EQ(test.background(root), palette::SCREEN_BACKGROUND);
    EXPECT_EQ(test.background(test.find_one<PlayLocalButton>()), palette::BUTTON_BLUE);
    EXPECT_EQ(test.background(test.find_one<ExitButton>()), palette::SECONDARY_GREY);
    EXPECT_EQ(test.state<AppState>(), AppState::MainMenu);
}

// The mode is written as part of the press, and the new screen has replaced the menu by the time
// the press returns.
TEST_P(MainMenuScreen, PlayButtonsSetTheModeAndOpenTheirScreenFromTheNextFrame) {
    struct Case {
        void (*press)(TestApp&);
        game_state::GameMode mode;
        AppState next;
    };
    const Case cases[] = {
        {[](TestApp& t) { t.click<PlayLocalButton>(); }, game_state::GameMode::Local,
         AppState::LocalSetup},
        {[](TestApp& t) { t.click<PlayOnlineButton>(); }, game_state::GameMode::Online,
         AppState::OnlineMenu},
    };
    for (const Case& c : cases) {
        // A fresh app for each case, so the first case's screen change cannot affect the second.
        TestApp fresh;
        build_client_app(fresh.app());
        fresh.app().set_system_order_seed(GetParam());
        // Start from the other mode so that the press must write it.
        fresh.app().insert_resource(c.mode == game_state::GameMode::Local
                                        ? game_state::GameMode::Online
                                        : game_state::GameMode::Local);
        // The first frame runs with the opposite mode already in place.
        fresh.step();
        c.press(fresh);
        EXPECT_EQ(*fresh.resource<game_state::GameMode>(), c.mode);
        EXPECT_EQ(fresh.state<AppState>(), c.next);
        // The menu's text has gone, which shows its screen was replaced.
        EXPECT_FALSE(fresh.has_text("Jugar vs Bot"));
    }
}

TEST_P(MainMenuScreen, SalirEndsTheRunWithSuccessAndRequestsNoState) {
    // Exit happens on the press itself.
    test.press_at(centre(test.rect_of<ExitButton>()));
    // The run ends with a success status.
    ASSERT_TRUE(test.app().exit_status().has_value());
    EXPECT_TRUE(test.app().exit_status()->is_success());
    // No state change is requested; the mode is still Local.
    EXPECT_EQ(test.state<AppState>(), AppState::MainMenu);
    EXPECT_EQ(*test.resource<game_state::GameMode>(), game_state::GameMode::Local);
}

TEST_P(MainMenuScreen, HoverWithoutPressDoesNothingAndChangesNoLook) {
    // Hovering for three frames neither changes the state nor changes the button's colour.
    test.hover_over<PlayLocalButton>();
    test.step(3);
    EXPECT_EQ(test.state<AppState>(), AppState::MainMenu);
    EXPECT_EQ(test.background(test.find_one<PlayLocalButton>()), palette::BUTTON_BLUE);
    // A press on the play button also leaves its colour as it was.
    test.press_at(centre(test.rect_of<PlayLocalButton>()));
    EXPECT_EQ(test.background(test.find_one<PlayLocalButton>()), palette::BUTTON_BLUE);
}

INSTANTIATE_TEST_SUITE_P(ShuffledOrders, MainMenuScreen, ::testing::Values(1U, 2U, 3U));

/// The menu's geometry at a window size.
class MainMenuLayout : public ::testing::TestWithParam<eui::Size> {
protected:
    // Run in the default system order; only the window size varies here.
    MainMenuLayout() : test({.window_size = GetParam()}) {
        build_client_app(test.app());
        test.step();
    }
    TestApp test;
};

TEST_P(MainMenuLayout, SpacingFollowsTheMarginsAndTheStackIsCentred) {
    const eui::Size window = GetParam();
    const eui::Rect title = test.rect(*test.find_text("Vantorel"));
    const eui::Rect local = test.rect_of<PlayLocalButton>();
    const eui::Rect online = test.rect_of<PlayOnlineButton>();
    const eui::Rect quit = test.rect_of<ExitButton>();

    for (const eui::Rect& button : {local, online, quit}) {
        // Every button is 300 by 60, and its centre, x + 150, lies on the window's middle.
        EXPECT_FLOAT_EQ(button.width, 300);
        EXPECT_FLOAT_EQ(button.height, 60);
        EXPECT_FLOAT_EQ(button.x + 150, window.width / 2);
    }
    // The title's 40 px, then the first button's own 10 px margin.
    EXPECT_FLOAT_EQ(local.y - title.bottom(), 50);
    // 20 px between the first two buttons and 40 px before the quit button.
    EXPECT_FLOAT_EQ(online.y - local.bottom(), 20);
    EXPECT_FLOAT_EQ(quit.y - online.bottom(), 40);
    // The column is centred: as much space above the title as below "Salir".
    EXPECT_NEAR(title.y, window.height - quit.bottom(), 1.0F);
    EXPECT_NEAR(title.x + title.width / 2, window.width / 2, 1.0F);

    const eui::Rect version = test.rect(*test.find_text("v1.0.0"));
    // The version text sits 10 px in from the window's right and bottom edges.
    EXPECT_FLOAT_EQ(version.right(), window.width - 10);
    EXPECT_FLOAT_EQ(version.bottom(), window.height - 10);
}

TEST_P(MainMenuLayout, VersionFollowsTheCornerWhenTheWindowIsResized) {
    // Grows the window by 333 by 111. One frame after the resize, the version text has followed
    // the bottom-right corner.
    const eui::Size bigger{GetParam().width + 333, GetParam().height + 111};
    test.backend().resize(bigger);
    test.step();
    const eui::Rect version = test.rect(*test.find_text("v1.0.0"));
    EXPECT_FLOAT_EQ(version.right(), bigger.width - 10);
    EXPECT_FLOAT_EQ(version.bottom(), bigger.height - 10);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, MainMenuLayout,
                         ::testing::Values(eui::Size{1280, 720}, eui::Size{900, 640}));

} // namespace
} // namespace client::ui::main_menu
