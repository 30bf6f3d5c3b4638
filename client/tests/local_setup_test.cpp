/*
 * Drives the whole client app on the headless test backend from the main menu to the fleet
 * placement screen, then checks what clicks, hovers, R presses and the side buttons do.
 * `LocalSetupTest` finds the 100 `PlacementCell` entities by their coordinates and checks three
 * things: the live `PlacementState` resource, each cell's background colour and the status texts.
 * Every action is followed by one extra frame, because the per-frame systems run in an order
 * shuffled by the test's seed. Each `TEST_P` runs once for every seed. `SideColumnTest` separately
 * checks, at two window sizes, that the board's left edge never moves while the side column's
 * status line changes.
 */
#include "app_setup.hpp"
#include "game_state.hpp"
#include "states.hpp"
#include "support/client_app.hpp"
#include "ui/board_renderer.hpp"
#include "ui/common.hpp"
#include "ui/local_setup.hpp"
#include "ui/main_menu.hpp"

#include <engine/input/key.hpp>
#include <engine/testing/test_app.hpp>
#include <engine/ui/components.hpp>
#include <shared/game.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace client::ui::local_setup {
namespace {

namespace eui = engine::ui;
namespace colors = board_renderer::colors;
using board_renderer::PlacementCell;
using engine::ecs::Entity;
using engine::input::Key;
using game_state::MatchState;
using game_state::PlacementState;
using shared::game::Board;
using shared::game::Orientation;

using Square = std::pair<std::uint64_t, std::uint64_t>;

// Squares where the ships of sizes 4, 3, 3, 2, 2, 2, 1, 1, 1, 1 fit horizontally, one after
// the other, keeping clear of each other.
constexpr Square FLEET_CLICKS[] = {{0, 0}, {5, 0}, {0, 2}, {4, 2}, {7, 2},
                                   {0, 4}, {3, 4}, {5, 4}, {7, 4}, {9, 4}};
// The size expected of the ship placed by the click of the same index in `FLEET_CLICKS`: click 0
// places the 4, clicks 6 to 9 the four 1s.
constexpr std::uint64_t FLEET_ORDER[] = {4, 3, 3, 2, 2, 2, 1, 1, 1, 1};

// The program's app on the headless backend, brought to the placement screen through the main
// menu, with its per-frame systems shuffled by the test's seed.
class LocalSetupTest : public ::testing::TestWithParam<std::uint64_t> {
protected:
    // Builds a fresh app for each test, so no placement state carries over between tests.
    void SetUp() override {
        // The seed is set before the first step, so even the menu's first frame runs in the
        // shuffled order.
        build_client_app(app_.app());
        app_.app().set_system_order_seed(GetParam());
        // One frame builds the menu, so the play button exists before it is clicked.
        app_.step();
        enter_from_menu();
    }

    // Can be called more than once per test: `VolverDropsThePlacement` comes back through here
    // after leaving to the menu.
    void enter_from_menu() {
        app_.click<main_menu::PlayLocalButton>();
        ASSERT_EQ(app_.state<AppState>(), AppState::LocalSetup);
        // The pointer is still where the menu's button was. Moving it off leaves no cell hovered,
        // so the state can be compared with a fresh `PlacementState`.
        move_away();
        // The cells of an earlier visit are gone with that screen, and their entities must not
        // stay in the map.
        cells_.clear();
        for (const Entity e : app_.find_all<PlacementCell>()) {
            const PlacementCell* cell = app_.world().get<PlacementCell>(e);
            cells_.emplace(Square{cell->x, cell->y}, e);
        }
        // 100 is the 10 by 10 board. Two cells with the same coordinates would collapse into one
        // map entry and fail here.
        ASSERT_EQ(cells_.size(), 100U);
    }

    // The systems of one frame run in no fixed order, so what an input changes may reach the
    // board colours and the status line only in the frame after: each action lets one pass.
    void settle() { app_.step(); }

    // The pointer rests on the screen's background, over no button.
    void move_away() {
        app_.hover({5, 5});
        // One frame lets the pointer's leave reach the preview and the hover fields.
        settle();
    }
    void press(Key key) {
        app_.press_key(key);
        settle();
    }

    // The centre of a cell's rectangle, e.g. x 100 and width 40 give 120. `at` throws for a square
    // not on the board.
    eui::Vec2 centre_of(Square square) {
        const eui::Rect r = app_.rect(cells_.at(square));
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    void hover_cell(Square square) {
        app_.hover(centre_of(square));
        settle();
    }
    void click_cell(Square square) {
        app_.click_at(centre_of(square));
        settle();
    }

    // Only valid while the placement screen is open. The reference reads the live resource, so
    // tests copy it when they need a snapshot to compare against later.
    const PlacementState& placement() { return *app_.resource<PlacementState>(); }

    // Every cell in the colour of its square, except `tinted`, which carry `tint`.
    void expect_board_colours(const std::set<Square>& tinted, eui::Color tint) {
        // Untinted cells are expected in the colour that `square_color` gives for that square's
        // content, so placed ships show as ships.
        const Board& board = placement().board;
        for (const auto& [square, e] : cells_) {
            const eui::Color expected =
                tinted.contains(square)
                    ? tint
                    : board_renderer::square_color(board.cell(square.first, square.second));
            // The coordinates go into the failure message, so a wrong colour names its cell.
            EXPECT_EQ(app_.background(e), expected)
                << "(" << square.first << ", " << square.second << ")";
        }
    }

    // Uses the default window; only `SideColumnTest` chooses a size.
    engine::testing::TestApp app_;
    // Maps each `(x, y)` on the board to its cell entity; refilled on every entry to the screen.
    std::map<Square, Entity> cells_;
};

TEST_P(LocalSetupTest, OpensWithAnEmptyBoardAndTheLargestShip) {
    // The title, then the status line for the first ship: the 4, horizontal.
    EXPECT_TRUE(app_.has_text("Coloca tu Flota"));
    EXPECT_TRUE(app_.has_text("Colocando: Barco de 4 (Horizontal)"));
    for (const char* text : {"Instrucciones:", "Click para colocar barco", "R para rotar",
                             "Aleatorio", "Listo", "Volver"}) {
        EXPECT_TRUE(app_.has_text(text)) << text;
    }
    // The whole state must equal a newly built one: no ships, nothing hovered, no preview.
    EXPECT_EQ(placement(), PlacementState(true));
    // With no tint, every cell must show its own square's colour.
    expect_board_colours({}, {});
    EXPECT_EQ(app_.world().get<eui::Text>(app_.find_one<ShipInfoText>())->color, palette::GREEN);
}

// The steps run in order on one board, so each inherits the state of the ones before. The R of the
// third step keeps the ship vertical for all later steps, and the 4 placed in the fifth step stays
// on the board.
TEST_P(LocalSetupTest, PreviewIsTintedWhereTheShipWouldLie) {
    struct Step {
        const char* name;
        std::vector<Key> keys;
        std::vector<Square> clicks;
        Square hover;
        std::set<Square> tinted;
        eui::Color tint;
    };
    // Traced: a horizontal 4 at (6, 0) covers 6 to 9 and fits. At (8, 0) only 8 and 9 lie on the
    // board, so only they are tinted, in the blocked colour. R turns it down over (8, 0) to (8,
    // 3). Vertical at (3, 8) it again keeps only the two cells on the board. The 4 clicked at (0,
    // 0) goes down to (0, 3). After that, a 3 at (0, 1) overlaps it, a 3 at (1, 1) touches it, and
    // a 3 at (2, 0) leaves column 1 free and fits.
    const std::vector<Step> steps{
        {"fits at the right edge",
         {},
         {},
         {6, 0},
         {{6, 0}, {7, 0}, {8, 0}, {9, 0}},
         colors::PREVIEW_FITS},
        {"runs off the right edge", {}, {}, {8, 0}, {{8, 0}, {9, 0}}, colors::PREVIEW_BLOCKED},
        {"R over the hovered cell turns the preview down",
         {Key::R},
         {},
         {8, 0},
         {{8, 0}, {8, 1}, {8, 2}, {8, 3}},
         colors::PREVIEW_FITS},
        {"runs off the bottom edge", {}, {}, {3, 8}, {{3, 8}, {3, 9}}, colors::PREVIEW_BLOCKED},
        // The 4 goes down from (0, 0); the 3 comes next, still vertical.
        {"over a placed ship",
         {},
         {{0, 0}},
         {0, 1},
         {{0, 1}, {0, 2}, {0, 3}},
         colors::PREVIEW_BLOCKED},
        {"touching a placed ship",
         {},
         {},
         {1, 1},
         {{1, 1}, {1, 2}, {1, 3}},
         colors::PREVIEW_BLOCKED},
        {"clear of every ship", {}, {}, {2, 0}, {{2, 0}, {2, 1}, {2, 2}}, colors::PREVIEW_FITS},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Clicks come before the hover and keys after it, so R acts on a preview that is already
        // showing.
        for (const Square& click : step.clicks) {
            click_cell(click);
        }
        hover_cell(step.hover);
        for (const Key key : step.keys) {
            press(key);
        }
        // The hover fields must name the cell under the pointer after every step.
        EXPECT_EQ(placement().hover_x, step.hover.first);
        EXPECT_EQ(placement().hover_y, step.hover.second);
        expect_board_colours(step.tinted, step.tint);
    }
    // Leaving the board clears the preview: every cell shows its square again.
    move_away();
    // The hover fields are empty once the pointer leaves the board.
    EXPECT_FALSE(placement().hover_x);
    EXPECT_FALSE(placement().hover_y);
    expect_board_colours({}, {});
    // The 4 placed during the steps is still drawn as a ship.
    EXPECT_EQ(app_.background(cells_.at({0, 0})), colors::SHIP);
}

TEST_P(LocalSetupTest, RWithoutHoverTurnsTheNextShip) {
    // With no cell hovered, R only turns the ship that will be placed next; no preview appears.
    press(Key::R);
    EXPECT_EQ(placement().orientation, Orientation::Vertical);
    EXPECT_TRUE(app_.has_text("Colocando: Barco de 4 (Vertical)"));
    EXPECT_FALSE(placement().hover_x);
    expect_board_colours({}, {});

    // Vertical from (0, 6), the 4 ends exactly on the bottom row, (0, 9), and so fits.
    hover_cell({0, 6});
    expect_board_colours({{0, 6}, {0, 7}, {0, 8}, {0, 9}}, colors::PREVIEW_FITS);
    // R while a cell is hovered redraws the preview in the new direction within the same frame it
    // settles.
    press(Key::R);
    EXPECT_TRUE(app_.has_text("Colocando: Barco de 4 (Horizontal)"));
    expect_board_colours({{0, 6}, {1, 6}, {2, 6}, {3, 6}}, colors::PREVIEW_FITS);
}

// One hover call moves the pointer from one cell to its neighbour, so the old cell's leave and the
// new cell's hover reach the systems in the same frame. The leave must not wipe a hover that was
// set before it arrived.
TEST_P(LocalSetupTest, HoverMovingToANeighbourWithinOneFrameStaysOnTheNeighbour) {
    // Both directions: in one of them the neighbour's hover is seen before the old cell's leave.
    for (const auto& [from, to] : {std::pair<Square, Square>{{4, 4}, {5, 4}},
                                   {{5, 4}, {4, 4}},
                                   {{4, 4}, {4, 5}},
                                   {{4, 5}, {4, 4}}}) {
        SCOPED_TRACE(::testing::Message() << "(" << from.first << ", " << from.second << ") to ("
                                          << to.first << ", " << to.second << ")");
        hover_cell(from);
        hover_cell(to);
        EXPECT_EQ(placement().hover_x, to.first);
        EXPECT_EQ(placement().hover_y, to.second);
        // A horizontal 4 fits from (5, 4) and from (4, 4), so the target cell is always tinted as
        // fitting.
        EXPECT_EQ(app_.background(cells_.at(to)), colors::PREVIEW_FITS);
    }
}

// Every click places the largest size still left, at the clicked square, in the current direction
// (horizontal, since R is never pressed).
TEST_P(LocalSetupTest, TenClicksPlaceTheFleetLargestFirst) {
    for (std::size_t i = 0; i < std::size(FLEET_CLICKS); ++i) {
        SCOPED_TRACE(i);
        click_cell(FLEET_CLICKS[i]);
        const Board& board = placement().board;
        // Exactly one ship is added per click; `ASSERT` stops the loop before `back()` would read
        // the wrong ship.
        ASSERT_EQ(board.ships().size(), i + 1);
        const shared::game::Ship& ship = board.ships().back();
        EXPECT_EQ(ship.size, FLEET_ORDER[i]);
        EXPECT_EQ(std::pair(ship.x, ship.y), FLEET_CLICKS[i]);
        EXPECT_EQ(ship.orientation, Orientation::Horizontal);
        // After each click except the last, the status line already names the size that comes
        // next.
        if (i + 1 < std::size(FLEET_CLICKS)) {
            EXPECT_TRUE(app_.has_text("Colocando: Barco de " + std::to_string(FLEET_ORDER[i + 1]) +
                                      " (Horizontal)"));
        }
    }
    EXPECT_TRUE(placement().remaining.empty());
    // With nothing left, `current_size` keeps the last size placed, 1, which is why the preview
    // below is a single cell.
    EXPECT_EQ(placement().current_size, 1U);
    EXPECT_TRUE(app_.has_text("Flota completa! Pulsa Listo"));

    // Once complete: clicks place nothing, R still turns, hovering still previews a 1.
    const Board complete = placement().board;
    click_cell({9, 9});
    EXPECT_EQ(placement().board, complete);
    press(Key::R);
    EXPECT_EQ(placement().orientation, Orientation::Vertical);
    EXPECT_TRUE(app_.has_text("Flota completa! Pulsa Listo"));
    // After R, a vertical 1 at (9, 7) covers only that cell, and the nearest ship, at (9, 4), is
    // three rows away.
    hover_cell({9, 7});
    EXPECT_TRUE(placement().preview_valid);
    expect_board_colours({{9, 7}}, colors::PREVIEW_FITS);
}

// The 4 lies on (0, 0) to (3, 0). Each click below tries to place the 3. A 3 at (4, 0) touches the
// 4's end, one at (4, 1) touches its corner, and one at (8, 5) would reach x 10.
TEST_P(LocalSetupTest, ClicksWhereTheShipDoesNotFitChangeNothing) {
    click_cell({0, 0});
    // A copy of the whole state, taken before any rejected click.
    const PlacementState before = placement();
    struct Row {
        const char* name;
        Square click;
    };
    for (const Row& row :
         {Row{"on the placed ship", {2, 0}}, Row{"beside it", {4, 0}}, Row{"below it", {0, 1}},
          Row{"diagonally next to it", {4, 1}}, Row{"off the right edge", {8, 5}}}) {
        SCOPED_TRACE(row.name);
        click_cell(row.click);
        EXPECT_EQ(placement().board, before.board);
        EXPECT_EQ(placement().remaining, before.remaining);
        // The 3 is still the size waiting after every rejected click.
        EXPECT_EQ(placement().current_size, 3U);
    }
    // A 3 at (5, 0), one free column away, is accepted. The rejections above came from the
    // placement rules, not from clicks being lost.
    click_cell({5, 0});
    EXPECT_EQ(placement().board.ships().size(), 2U);
}

TEST_P(LocalSetupTest, ListoStartsTheMatchOnlyWithTheWholeFleet) {
    // Nine clicks, so the last 1 is still unplaced.
    for (std::size_t i = 0; i + 1 < std::size(FLEET_CLICKS); ++i) {
        click_cell(FLEET_CLICKS[i]);
    }
    app_.click<ReadyButton>();
    // An extra frame, so that a change of state requested late in the frame would be seen too.
    app_.step();
    EXPECT_EQ(app_.state<AppState>(), AppState::LocalSetup);
    EXPECT_EQ(app_.resource<MatchState>(), nullptr);

    click_cell(FLEET_CLICKS[9]);
    // A copy, kept to compare against the match's board once the placement resource is gone.
    const Board fleet = placement().board;
    app_.click<ReadyButton>();
    // The change to the game screen is checked right after the click, with no extra step.
    EXPECT_EQ(app_.state<AppState>(), AppState::LocalGame);
    const MatchState* match = app_.resource<MatchState>();
    ASSERT_NE(match, nullptr);
    // The match starts on the board placed here; the enemy view is empty and there is no winner
    // yet.
    EXPECT_EQ(match->player_board, fleet);
    EXPECT_EQ(match->enemy_view, game_state::EnemyView{});
    EXPECT_FALSE(match->game_over);
    EXPECT_FALSE(match->winner);
    // Leaving the screen removes the placement resource and despawns every board cell.
    EXPECT_EQ(app_.resource<PlacementState>(), nullptr);
    EXPECT_TRUE(app_.find_all<PlacementCell>().empty());
}

TEST_P(LocalSetupTest, AleatorioReplacesHandPlacedShipsWithAWholeFleet) {
    for (std::size_t i = 0; i < 3; ++i) {
        click_cell(FLEET_CLICKS[i]);
    }
    // R turns the direction before the random fleet is made, to see whether the direction survives
    // it.
    press(Key::R);
    app_.click<RandomButton>();
    settle();
    const PlacementState& after = placement();
    EXPECT_TRUE(after.remaining.empty());
    EXPECT_EQ(after.current_size, 2U);
    // The direction chosen with R is kept across the random fleet, and `current_size` is expected
    // to be 2.
    EXPECT_EQ(after.orientation, Orientation::Vertical);
    std::vector<std::uint64_t> sizes;
    for (const shared::game::Ship& ship : after.board.ships()) {
        sizes.push_back(ship.size);
    }
    // The random fleet lists its ships largest first, in the same order hand placement uses.
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>(std::begin(FLEET_ORDER), std::end(FLEET_ORDER))));
    EXPECT_TRUE(app_.has_text("Flota completa! Pulsa Listo"));
    // With the pointer off the board, every cell shows its square's colour, so the random ships'
    // cells are drawn as ships.
    move_away();
    expect_board_colours({}, {});

    // Ready accepts a random fleet just as it accepts a hand-placed one.
    app_.click<ReadyButton>();
    EXPECT_EQ(app_.state<AppState>(), AppState::LocalGame);
}

// Going back must throw away the placed ships and the R direction, so the next visit starts fresh.
TEST_P(LocalSetupTest, VolverDropsThePlacement) {
    click_cell(FLEET_CLICKS[0]);
    click_cell(FLEET_CLICKS[1]);
    press(Key::R);
    app_.click<BackButton>();
    EXPECT_EQ(app_.state<AppState>(), AppState::MainMenu);
    EXPECT_EQ(app_.resource<PlacementState>(), nullptr);
    EXPECT_EQ(app_.resource<MatchState>(), nullptr);
    EXPECT_TRUE(app_.find_all<PlacementCell>().empty());
    // The screen's texts are gone along with its entities.
    EXPECT_FALSE(app_.has_text("Coloca tu Flota"));

    // Moves the pointer off the Back button's spot before the menu's button is clicked again.
    move_away();
    enter_from_menu();
    // Neither the two ships nor the vertical direction carried over into the new visit.
    EXPECT_EQ(placement(), PlacementState(true));
    EXPECT_TRUE(app_.has_text("Colocando: Barco de 4 (Horizontal)"));
    expect_board_colours({}, {});
}

// Every test runs once with each of the three seeds.
INSTANTIATE_TEST_SUITE_P(ShuffledSystems, LocalSetupTest, ::testing::Values(1U, 2U, 3U));

// The board and the side column sit centred in one row. The column keeps its width whatever its
// status line says, so that the board does not slide under the pointer when the line changes.
class SideColumnTest : public ::testing::TestWithParam<std::uint64_t> {};

// Each window size builds its own app, so that window size is in place from the first frame.
TEST_P(SideColumnTest, TheBoardStaysPutWhileTheStatusLineChanges) {
    for (const eui::Size window : {eui::Size{1280, 720}, eui::Size{900, 640}}) {
        SCOPED_TRACE(::testing::Message() << window.width << "x" << window.height);
        engine::testing::TestApp app({.window_size = window});
        build_client_app(app.app());
        app.app().set_system_order_seed(GetParam());
        app.step();
        app.click<main_menu::PlayLocalButton>();
        // Like `move_away`, this keeps the pointer off the board, so no preview is showing.
        app.hover({5, 5});
        app.step();
        std::map<Square, Entity> cells;
        for (const Entity e : app.find_all<PlacementCell>()) {
            const PlacementCell* cell = app.world().get<PlacementCell>(e);
            cells.emplace(Square{cell->x, cell->y}, e);
        }
        ASSERT_EQ(cells.size(), 100U);
        // The board's left edge is taken from cell (0, 0) and read again after each change.
        const auto board_x = [&] { return app.rect(cells.at({0, 0})).x; };
        const float opened = board_x();
        // The row of the board and the column must fit in the window, or the check on position
        // would mean little.
        ASSERT_LE(app.rect(cells.at({9, 0})).right(), window.width) << "the board fits";

        struct Change {
            const char* status;
            std::function<void()> act;
        };
        // The changes run in order on one board: two R presses come back to horizontal, then all
        // ten clicks complete the fleet.
        const std::vector<Change> changes{
            {"Colocando: Barco de 4 (Vertical)", [&] { app.press_key(Key::R); }},
            {"Colocando: Barco de 4 (Horizontal)", [&] { app.press_key(Key::R); }},
            {"Flota completa! Pulsa Listo",
             [&] {
                 for (const Square& square : FLEET_CLICKS) {
                     const eui::Rect r = app.rect(cells.at(square));
                     app.click_at({r.x + r.width / 2, r.y + r.height / 2});
                 }
                 // Moves the pointer off the board after the last click so that no cell stays
                 // hovered.
                 app.hover({5, 5});
             }},
        };
        for (const Change& change : changes) {
            SCOPED_TRACE(change.status);
            change.act();
            // One frame lets the status line take its new text before it is checked.
            app.step();
            ASSERT_TRUE(app.has_text(change.status));
            // Compared exactly, not within a margin: any slide of the board fails.
            EXPECT_EQ(board_x(), opened);
        }
    }
}

// These seeds come from the test support header; this suite does not use the fixed three values of
// `LocalSetupTest`.
INSTANTIATE_TEST_SUITE_P(ShuffledOrders, SideColumnTest,
                         ::testing::ValuesIn(client::testing::ORDER_SEEDS));

} // namespace
} // namespace client::ui::local_setup
