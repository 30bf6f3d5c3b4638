// A whole local game in the real window: "Jugar vs Bot", "Aleatorio", "Listo", then enemy
// squares clicked one after the other until the result screen, and "Volver al Menu" back to the
// menu. Each screen is recognised, and checked, by the patches of its colours.
#include "support/game_screens.hpp"
#include "support/program_test.hpp"
#include "support/screenshot.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace e2e::screens;

constexpr auto screen_bound = 10s;
// The bot keeps the turn while it hits, 0.8 s a shot: twenty hits in a row at the most.
constexpr auto turn_bound = 40s;
constexpr auto exit_bound = 15s;

int centre_x(const e2e::PixelRect& r) {
    return r.x + r.width / 2;
}

using LocalGame = e2e::ProgramTest;

TEST_F(LocalGame, AWholeGameAgainstTheBotEndsOnTheResultScreenAndReturnsToTheMenu) {
    const auto launched = launch();
    ASSERT_TRUE(launched) << launched.error();
    const auto menu = wait_for(shows_menu, window_bound);
    ASSERT_TRUE(menu) << "the menu never showed";
    click(patches(*menu, button_blue, 300, 60)[0]); // "Jugar vs Bot"

    // Placement: an empty board of 100 cells, "Aleatorio" and "Listo" one above the other.
    const auto placement = wait_for(shows_placement, screen_bound);
    ASSERT_TRUE(placement) << "the placement screen never showed";
    EXPECT_TRUE(patches(*placement, ship, 35, 35).empty());
    EXPECT_EQ(patches(*placement, secondary_grey, 200, 50).size(), 1U) << "\"Volver\"";
    const auto buttons = patches(*placement, button_blue, 200, 50);
    click(buttons[0]); // "Aleatorio"
    const auto placed = wait_for(
        [](const auto& shot) { return patches(shot, ship, 35, 35).size() == 20; }, screen_bound);
    ASSERT_TRUE(placed) << "\"Aleatorio\" placed no fleet of twenty squares";
    EXPECT_EQ(patches(*placed, water, 35, 35).size(), 80U);
    click(buttons[1]); // "Listo"

    // The match: the player's twenty ship squares on the left, the enemy's 100 unknown squares
    // on the right, the turn line in green.
    const auto match = wait_for(shows_match, screen_bound);
    ASSERT_TRUE(match) << "the match never showed";
    std::vector<e2e::PixelRect> enemy;
    for (const auto& cell : patches(*match, water, 28, 28)) {
        if (cell.x > match->width / 2) {
            enemy.push_back(cell);
        }
    }
    ASSERT_EQ(enemy.size(), 100U);
    EXPECT_EQ(patches(*match, ship, 28, 28).size(), 20U);
    EXPECT_GT(e2e::count_pixels(*match, green), 0U) << "turn line";

    // Each enemy square in turn, until one of the fleets is sunk.
    std::optional<e2e::Screenshot> result;
    // Clicks go only in the player's turn (the turn line in green): while the bot plays, its
    // winning shot could put the result screen's button under the next click.
    const auto players_turn_or_over = [](const e2e::Screenshot& shot) {
        return shows_result(shot) || e2e::count_pixels(shot, green) > 0;
    };
    for (const auto& cell : enemy) {
        const auto ready = wait_for(players_turn_or_over, turn_bound);
        ASSERT_TRUE(ready) << "the turn never came back to the player";
        if (shows_result(*ready)) {
            result = ready;
            break;
        }
        // A corner of the square is read: the marker sits in the middle.
        const auto fired = [&](const e2e::Screenshot& shot) {
            return shows_result(shot) || shot.at(cell.x + 2, cell.y + 2) != water;
        };
        click(cell);
        const auto after = wait_for(fired, screen_bound);
        ASSERT_TRUE(after) << "square " << cell << " never changed";
        if (shows_result(*after)) {
            result = after;
            break;
        }
    }
    if (!result) {
        result = wait_for(shows_result, screen_bound);
    }
    ASSERT_TRUE(result) << "the result screen never showed";

    // "Victoria!" in green or "Derrota" in red, above the message and the one button.
    const std::size_t green_pixels = e2e::count_pixels(*result, green);
    const std::size_t red_pixels = e2e::count_pixels(*result, red);
    EXPECT_TRUE((green_pixels > 100) != (red_pixels > 100))
        << "green " << green_pixels << ", red " << red_pixels;
    const auto menu_button = patches(*result, button_blue, 300, 60);
    ASSERT_EQ(menu_button.size(), 1U);
    EXPECT_EQ(centre_x(menu_button[0]), result->width / 2);

    click(menu_button[0]); // "Volver al Menu"
    ASSERT_TRUE(wait_for(shows_menu, screen_bound)) << "the menu did not come back";

    // From the close request to the end of the process: the player should not wait for the
    // window to go after a whole game any more than after none.
    const auto close_requested = std::chrono::steady_clock::now();
    const auto closed = viewer_->send_close_request(program_->window());
    ASSERT_TRUE(closed) << closed.error();
    const auto status = program_->process().wait_for_exit(exit_bound);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(*status, (e2e::ExitStatus{0, std::nullopt}));
    const auto close_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - close_requested)
                              .count();
    RecordProperty("close_ms", std::to_string(close_ms));
    std::cout << "closed " << close_ms << " ms after the close request\n";
}

} // namespace
