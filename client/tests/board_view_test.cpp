/*
 * Tests the board renderer. `count_sunk_ships` is checked first on hand-built enemy records and on
 * randomly placed whole fleets. Then the placement, player and enemy views are spawned side by
 * side in a headless test app, the match is changed through the world, and cells, markers and
 * counter lines are read back. The fixture inserts a `PlacementState` and a `MatchState` built
 * from a fixed legal fleet, spawns the views at startup, optionally adds the three update systems,
 * and runs every case under three system-order seeds. Results must therefore not depend on the
 * order the update systems run in.
 */
#include "game_state.hpp"
#include "ui/board_renderer.hpp"
#include "ui/common.hpp"

#include <engine/app/app.hpp>
#include <engine/testing/test_app.hpp>
#include <engine/ui/components.hpp>
#include <engine/ui/node.hpp>
#include <shared/game.hpp>
#include <shared/random.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace client::ui::board_renderer {
namespace {

namespace eui = engine::ui;
using engine::ecs::ChildBuilder;
using engine::ecs::Entity;
using game_state::EnemyCell;
using game_state::EnemyView;
using game_state::MatchState;
using game_state::PlacementState;
using shared::game::Board;
using shared::game::Coord;
using shared::game::Orientation;
using shared::game::ShotResult;

// ---- count_sunk_ships ---------------------------------------------------------------------

EnemyView view_with_sunk(const std::vector<Coord>& squares) {
    // All squares go in one call, so the count itself must split them into ships; the mixed rows
    // below depend on that.
    EnemyView view;
    view.mark_sunk_ship(squares);
    return view;
}

TEST(CountSunkShipsTest, CountsEachSunkShipOnceUnderItsOwnSize) {
    struct Row {
        const char* name;
        std::vector<Coord> sunk;
        // Indexed by size minus one, so `expected[3]` is the number of sunk ships of size 4.
        std::array<std::uint64_t, 4> expected; // sizes 1, 2, 3, 4
    };
    const std::vector<Row> rows{
        {"nothing sunk", {}, {0, 0, 0, 0}},
        {"four in a row, x 2..5", {{2, 6}, {3, 6}, {4, 6}, {5, 6}}, {0, 0, 0, 1}},
        // A sunk 2 is one ship of size 2, not also two ships of size 1.
        {"two one above the other", {{4, 4}, {4, 5}}, {0, 1, 0, 0}},
        {"one of each size against the edges",
         {{0, 0}, {1, 0}, {2, 0}, {9, 6}, {9, 7}, {9, 8}, {9, 9}, {5, 4}, {5, 5}, {0, 9}},
         {1, 1, 1, 1}},
        {"three lone squares", {{0, 0}, {2, 2}, {9, 9}}, {3, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const EnemyView view = view_with_sunk(row.sunk);
        for (std::uint64_t size = 1; size <= 4; ++size) {
            EXPECT_EQ(count_sunk_ships(view, size), row.expected[size - 1]) << "size " << size;
        }
    }
}

TEST(CountSunkShipsTest, AWholeSunkFleetCountsAsTheFleet) {
    // Seeding the thread source makes each of the 20 random fleets repeatable, so a failing seed
    // can be rerun.
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        SCOPED_TRACE(seed);
        shared::random::seed_thread_source(seed);
        Board board(true);
        ASSERT_TRUE(board.place_fleet_randomly());
        EnemyView view;
        for (const shared::game::Ship& ship : board.ships()) {
            view.mark_sunk_ship(ship.occupied_cells());
        }
        // Sinking every ship must reproduce the fleet table exactly, size by size.
        for (const shared::game::FleetEntry& entry : shared::game::FLEET) {
            EXPECT_EQ(count_sunk_ships(view, entry.size), entry.count) << "size " << entry.size;
        }
    }
}

TEST(CountSunkShipsTest, HitSquaresAreNotPartOfASunkShip) {
    EnemyView view;
    // Even a shot reported as sunk only marks its square. The ship counts only once its squares
    // are passed to `mark_sunk_ship`.
    view.mark_shot(3, 3, ShotResult::hit());
    view.mark_shot(4, 3, ShotResult::hit());
    view.mark_shot(5, 3, ShotResult::sunk(3));
    EXPECT_EQ(count_sunk_ships(view, 3), 0U);
    view.mark_sunk_ship(std::vector<Coord>{{3, 3}, {4, 3}, {5, 3}});
    EXPECT_EQ(count_sunk_ships(view, 3), 1U);
    // Size 1 stays at 0, so the three marked squares are counted as one ship and not as lone
    // squares.
    EXPECT_EQ(count_sunk_ships(view, 1), 0U);
}

// ---- the views on the headless app ------------------------------------------------------

// Ten ships that keep the no-touch rule: sizes 4, 3, 3, 2, 2, 2, 1, 1, 1, 1 in that order.
struct Placement {
    std::uint64_t size, x, y;
    Orientation orientation;
};
// 4 + 3 + 3 + 2 + 2 + 2 + 1 + 1 + 1 + 1 = 20 ship squares, which the colour counts below rely on.
constexpr std::array<Placement, 10> LEGAL_FLEET{{
    {4, 0, 0, Orientation::Horizontal},
    {3, 5, 0, Orientation::Horizontal},
    {3, 0, 2, Orientation::Horizontal},
    {2, 4, 2, Orientation::Horizontal},
    {2, 7, 2, Orientation::Horizontal},
    {2, 9, 5, Orientation::Vertical},
    {1, 3, 4, Orientation::Horizontal},
    {1, 5, 4, Orientation::Horizontal},
    {1, 7, 4, Orientation::Horizontal},
    {1, 0, 8, Orientation::Horizontal},
}};

Board legal_fleet() {
    Board board(true);
    for (const Placement& p : LEGAL_FLEET) {
        // `EXPECT_TRUE` rather than `ASSERT_TRUE`, since the function returns a value. A refused
        // ship is reported and the board is returned without it.
        EXPECT_TRUE(board.place_ship(p.size, p.x, p.y, p.orientation));
    }
    return board;
}

void spawn_views(engine::ecs::Commands commands, engine::ecs::Res<PlacementState> placement,
                 engine::ecs::Res<MatchState> match) {
    commands.spawn(eui::Camera2d{});
    commands.spawn(eui::Node{.width = eui::Val::percent(100), .height = eui::Val::percent(100)})
        .with_children([&](ChildBuilder& root) {
            spawn_placement_board(root, placement->board);
            spawn_player_board(root, match->player_board, "Tu Flota");
            spawn_enemy_board(root, match->enemy_view, "Flota Enemiga");
        });
}

// The three views side by side, from a placement and a match that the test changes through the
// world; the update systems run in a shuffled order.
class BoardViewTest : public ::testing::TestWithParam<std::uint64_t> {
protected:
    void start(bool with_updates = true) {
        app_.app().insert_resource(PlacementState(true));
        app_.app().insert_resource(MatchState{legal_fleet(), {}, true, false, std::nullopt});
        app_.app().add_systems(engine::app::Startup, spawn_views);
        if (with_updates) {
            app_.app().add_systems(engine::app::Update, update_placement_board, update_player_board,
                                   update_enemy_board);
        }
        // Set before the first step, so the Startup system and every later Update run in the
        // seeded order.
        app_.app().set_system_order_seed(GetParam());
        // This one step runs Startup and, when updates were added, the first Update.
        app_.step();
    }

    template <class CellComponent>
    std::map<std::pair<std::uint64_t, std::uint64_t>, Entity> cells() {
        std::map<std::pair<std::uint64_t, std::uint64_t>, Entity> found;
        for (const Entity e : app_.find_all<CellComponent>()) {
            const CellComponent* cell = app_.world().get<CellComponent>(e);
            found.emplace(std::pair{cell->x, cell->y}, e);
        }
        return found;
    }

    // Colours of one view's cells, counted.
    template <class CellComponent>
    std::map<std::string, int> colour_counts() {
        std::map<std::string, int> counts;
        for (const auto& [square, e] : cells<CellComponent>()) {
            // `value()` throws for a cell without a background, which gtest reports as a failure
            // of the test.
            const eui::Color c = app_.background(e).value();
            ++counts[colour_name(c)];
        }
        return counts;
    }

    static std::string colour_name(const eui::Color& c) {
        const std::pair<eui::Color, const char*> names[] = {
            {colors::WATER, "water"}, {colors::SHIP, "ship"}, {colors::MISS, "miss"},
            {colors::HIT, "hit"},     {colors::SUNK, "sunk"},
        };
        for (const auto& [colour, name] : names) {
            if (colour == c) {
                return name;
            }
        }
        // Unknown colours are counted as "other" rather than dropped, so an unexpected colour
        // breaks the map comparison.
        return "other";
    }

    // The marker text of square (x, y) of one view.
    std::string marker_at(std::uint64_t x, std::uint64_t y, bool is_enemy) {
        for (const Entity e : app_.find_all<CellMarker>()) {
            const CellMarker* m = app_.world().get<CellMarker>(e);
            if (m->x == x && m->y == y && m->is_enemy == is_enemy) {
                return app_.world().get<eui::Text>(e)->value;
            }
        }
        // A missing marker fails the test but returns an empty string, so the caller's comparison
        // still runs.
        ADD_FAILURE() << "no marker at (" << x << ", " << y << ")";
        return {};
    }

    // The counter lines of one side, sizes 4 to 1, with their colours.
    std::vector<std::pair<std::string, eui::Color>> counter(bool is_enemy) {
        std::vector<std::pair<std::string, eui::Color>> lines;
        for (const Entity e : app_.find_all<ShipCountText>()) {
            if (app_.world().get<ShipCountText>(e)->is_enemy == is_enemy) {
                const eui::Text* text = app_.world().get<eui::Text>(e);
                lines.emplace_back(text->value, text->color);
            }
        }
        return lines;
    }

    MatchState& write_match() { return *app_.world().resource_mut<MatchState>(); }

    engine::testing::TestApp app_;
};

const eui::Color WHITE = palette::TEXT_WHITE;
const eui::Color DIM = palette::HINT_GREY;

TEST_P(BoardViewTest, PlacementBoardHasLabelsAndOneButtonPerSquare) {
    start();
    const auto placement = cells<PlacementCell>();
    // Ten columns by ten rows.
    ASSERT_EQ(placement.size(), 100U);
    for (const auto& [square, e] : placement) {
        EXPECT_TRUE(app_.world().has<eui::Button>(e));
        EXPECT_EQ(app_.background(e), colors::WATER);
        const eui::Rect r = app_.rect(e);
        EXPECT_EQ(r.width, 35);
        EXPECT_EQ(r.height, 35);
        // One pixel of margin on each side: the cells step by 37.
        const eui::Rect origin = app_.rect(placement.at({0, 0}));
        // Example: square (3, 0) must sit 111 px right of square (0, 0).
        EXPECT_FLOAT_EQ(r.x - origin.x, 37.0F * static_cast<float>(square.first));
        EXPECT_FLOAT_EQ(r.y - origin.y, 37.0F * static_cast<float>(square.second));
    }
    const std::string letters = "ABCDEFGHIJ";
    for (std::uint64_t x = 0; x < 10; ++x) {
        SCOPED_TRACE(letters[x]);
        const auto letter = app_.find_text(std::string(1, letters[x]));
        ASSERT_TRUE(letter);
        EXPECT_EQ(app_.world().get<eui::Text>(*letter)->color, DIM);
        const eui::Rect l = app_.rect(*letter);
        const eui::Rect c = app_.rect(placement.at({x, 0}));
        // Each letter lies fully above its column's first cell and is centred on it within 1.5 px.
        EXPECT_LT(l.bottom(), c.y);
        EXPECT_NEAR(l.x + l.width / 2, c.x + c.width / 2, 1.5);
    }
    for (std::uint64_t y = 0; y < 10; ++y) {
        SCOPED_TRACE(y + 1);
        const auto number = app_.find_text(std::to_string(y + 1));
        ASSERT_TRUE(number);
        const eui::Rect n = app_.rect(*number);
        const eui::Rect c = app_.rect(placement.at({0, y}));
        // Each row number lies fully left of its row's first cell and is centred on it vertically
        // within 1.5 px.
        EXPECT_LT(n.right(), c.x);
        EXPECT_NEAR(n.y + n.height / 2, c.y + c.height / 2, 1.5);
    }
}

TEST_P(BoardViewTest, MatchViewsStartFromTheFleetAndAnUnknownEnemy) {
    // With no update systems, everything checked here was drawn by the spawn functions alone.
    start(/*with_updates=*/false);
    EXPECT_EQ(colour_counts<PlayerBoardCell>(),
              (std::map<std::string, int>{{"ship", 20}, {"water", 80}}));
    EXPECT_EQ(colour_counts<EnemyBoardCell>(), (std::map<std::string, int>{{"water", 100}}));
    for (const Entity e : app_.find_all<EnemyBoardCell>()) {
        EXPECT_TRUE(app_.world().has<eui::Button>(e));
    }
    for (const Entity e : app_.find_all<PlayerBoardCell>()) {
        EXPECT_FALSE(app_.world().has<eui::Button>(e));
    }
    for (const Entity e : app_.find_all<CellMarker>()) {
        EXPECT_EQ(app_.world().get<eui::Text>(e)->value, "");
    }
    // 100 markers each for the player and the enemy view; the placement board has none.
    EXPECT_EQ(app_.find_all<CellMarker>().size(), 200U);
    EXPECT_EQ(counter(false),
              (std::vector<std::pair<std::string, eui::Color>>{
                  {"■■■■ 1/1", WHITE}, {"■■■ 2/2", WHITE}, {"■■ 3/3", WHITE}, {"■ 4/4", WHITE}}));
    // Before any redraw, the enemy lines show "?" in place of the count still afloat.
    EXPECT_EQ(counter(true),
              (std::vector<std::pair<std::string, eui::Color>>{
                  {"■■■■ ?/1", WHITE}, {"■■■ ?/2", WHITE}, {"■■ ?/3", WHITE}, {"■ ?/4", WHITE}}));
    EXPECT_TRUE(app_.has_text("Tu Flota"));
    EXPECT_TRUE(app_.has_text("Flota Enemiga"));
    const eui::Rect cell = app_.rect(cells<PlayerBoardCell>().at({0, 0}));
    EXPECT_EQ(cell.width, 28);
    EXPECT_EQ(cell.height, 28);
}

TEST_P(BoardViewTest, PlayerCounterCountsOnlyShipsAfloat) {
    // Built from a board on which one size-1 ship is already sunk.
    app_.app().insert_resource(PlacementState(true));
    Board board = legal_fleet();
    // (3, 4) is the seventh fleet entry, a lone 1, so a single shot sinks it.
    ASSERT_EQ(board.receive_shot(3, 4), ShotResult::sunk(1));
    app_.app().insert_resource(MatchState{board, {}, true, false, std::nullopt});
    app_.app().add_systems(engine::app::Startup, spawn_views);
    app_.step();
    EXPECT_EQ(counter(false).back(), (std::pair<std::string, eui::Color>{"■ 3/4", WHITE}));
}

TEST_P(BoardViewTest, OpponentShotsRedrawThePlayerView) {
    start();
    // (9, 9) is water, since the vertical 2 at x 9 covers only y 5 and 6. (1, 0) belongs to the 4
    // at the origin.
    ASSERT_EQ(write_match().player_board.receive_shot(9, 9), ShotResult::miss());
    ASSERT_EQ(write_match().player_board.receive_shot(1, 0), ShotResult::hit());
    ASSERT_EQ(write_match().player_board.receive_shot(3, 4), ShotResult::sunk(1));
    app_.step();
    const auto player = cells<PlayerBoardCell>();
    EXPECT_EQ(app_.background(player.at({9, 9})), colors::MISS);
    EXPECT_EQ(marker_at(9, 9, false), "\u2022");
    EXPECT_EQ(app_.background(player.at({1, 0})), colors::HIT);
    EXPECT_EQ(marker_at(1, 0, false), "X");
    // On the player's own board, a square of a sunk ship keeps the hit colour.
    EXPECT_EQ(app_.background(player.at({3, 4})), colors::HIT);
    EXPECT_EQ(app_.background(player.at({0, 0})), colors::SHIP);
    EXPECT_EQ(marker_at(0, 0, false), "");
    // The enemy view is drawn from the enemy record alone.
    EXPECT_EQ(app_.background(cells<EnemyBoardCell>().at({9, 9})), colors::WATER);
    EXPECT_EQ(marker_at(9, 9, true), "");
    EXPECT_EQ(counter(false),
              (std::vector<std::pair<std::string, eui::Color>>{
                  {"■■■■ 1/1", WHITE}, {"■■■ 2/2", WHITE}, {"■■ 3/3", WHITE}, {"■ 3/4", WHITE}}));

    // The other three lone ships. After these, no size-1 ship is afloat and the line turns grey.
    for (const auto& [x, y] : {std::pair<std::uint64_t, std::uint64_t>{5, 4}, {7, 4}, {0, 8}}) {
        ASSERT_EQ(write_match().player_board.receive_shot(x, y), ShotResult::sunk(1));
    }
    app_.step();
    EXPECT_EQ(counter(false).back(), (std::pair<std::string, eui::Color>{"■ 0/4", DIM}));
}

TEST_P(BoardViewTest, EnemyCounterDropsWhenAWholeShipIsSunk) {
    start();
    // The enemy lines lose their "?" with the first redraw.
    EXPECT_EQ(counter(true),
              (std::vector<std::pair<std::string, eui::Color>>{
                  {"■■■■ 1/1", WHITE}, {"■■■ 2/2", WHITE}, {"■■ 3/3", WHITE}, {"■ 4/4", WHITE}}));
    EnemyView& view = write_match().enemy_view;
    view.mark_shot(0, 0, ShotResult::miss());
    view.mark_shot(4, 6, ShotResult::hit());
    view.mark_shot(4, 7, ShotResult::hit());
    view.mark_shot(4, 8, ShotResult::sunk(3));
    // Sinking the vertical 3 at x 4 takes the size-3 line from 2/2 to 1/2. The hit at (8, 1) alone
    // changes no count.
    view.mark_sunk_ship(std::vector<Coord>{{4, 6}, {4, 7}, {4, 8}});
    view.mark_shot(8, 1, ShotResult::hit());
    app_.step();

    const auto enemy = cells<EnemyBoardCell>();
    EXPECT_EQ(app_.background(enemy.at({0, 0})), colors::MISS);
    EXPECT_EQ(marker_at(0, 0, true), "\u2022");
    for (std::uint64_t y = 6; y <= 8; ++y) {
        EXPECT_EQ(app_.background(enemy.at({4, y})), colors::SUNK);
        EXPECT_EQ(marker_at(4, y, true), "X");
    }
    EXPECT_EQ(app_.background(enemy.at({8, 1})), colors::HIT);
    EXPECT_EQ(marker_at(8, 1, true), "X");
    EXPECT_EQ(marker_at(0, 0, false), "");
    EXPECT_EQ(counter(true),
              (std::vector<std::pair<std::string, eui::Color>>{
                  {"■■■■ 1/1", WHITE}, {"■■■ 1/2", WHITE}, {"■■ 3/3", WHITE}, {"■ 4/4", WHITE}}));

    // The second 3 sinks, leaving none: 0/2 in grey.
    write_match().enemy_view.mark_sunk_ship(std::vector<Coord>{{0, 2}, {1, 2}, {2, 2}});
    app_.step();
    EXPECT_EQ(counter(true)[1], (std::pair<std::string, eui::Color>{"■■■ 0/2", DIM}));
}

TEST_P(BoardViewTest, ViewsAreLeftAloneWhileTheirResourceIsUnchanged) {
    start();
    // One more step first, so no change from the start is still pending when the views are painted
    // over.
    app_.step();
    // Paint over one cell and one marker of each view: only a redraw would undo it.
    const Entity placement_cell = cells<PlacementCell>().at({5, 5});
    const Entity player_cell = cells<PlayerBoardCell>().at({5, 5});
    const Entity enemy_cell = cells<EnemyBoardCell>().at({5, 5});
    const Entity counter_line = app_.find_all<ShipCountText>().front();
    const auto paint_over = [&] {
        for (const Entity e : {placement_cell, player_cell, enemy_cell}) {
            app_.world().get_mut<eui::BackgroundColor>(e)->color = colors::SUNK;
        }
        app_.world().get_mut<eui::Text>(counter_line)->value = "painted";
        for (const Entity e : app_.find_all<CellMarker>()) {
            app_.world().get_mut<eui::Text>(e)->value = "painted";
        }
    };
    paint_over();
    // Three steps with nothing changed: any redraw would restore the painted cells.
    app_.step(3);
    for (const Entity e : {placement_cell, player_cell, enemy_cell}) {
        EXPECT_EQ(app_.background(e), colors::SUNK);
    }
    EXPECT_EQ(app_.world().get<eui::Text>(counter_line)->value, "painted");

    // Without a match the match views stay as they are, too.
    app_.world().remove_resource<MatchState>();
    // With no `MatchState`, the match updates leave their views untouched, markers included.
    app_.step(2);
    EXPECT_EQ(app_.background(player_cell), colors::SUNK);
    EXPECT_EQ(marker_at(5, 5, true), "painted");

    // A changed resource redraws its whole view.
    app_.world().insert_resource(MatchState{legal_fleet(), {}, true, false, std::nullopt});
    (void)app_.world().resource_mut<PlacementState>();
    app_.step();
    EXPECT_EQ(app_.background(placement_cell), colors::WATER);
    EXPECT_EQ(app_.background(player_cell), colors::WATER);
    EXPECT_EQ(app_.background(enemy_cell), colors::WATER);
    EXPECT_EQ(marker_at(5, 5, false), "");
    EXPECT_EQ(marker_at(5, 5, true), "");
    // The first counter line is restored to the size-4 line with the full fleet afloat.
    EXPECT_EQ(app_.world().get<eui::Text>(counter_line)->value, "■■■■ 1/1");
}

// The whole suite runs under each of the three system-order seeds.
INSTANTIATE_TEST_SUITE_P(ShuffledSystems, BoardViewTest, ::testing::Values(1U, 2U, 3U));

} // namespace
} // namespace client::ui::board_renderer
