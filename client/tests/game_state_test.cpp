/*
 * Tests the client's game-state types. It checks the defaults of the lasting resources, the
 * starting `PlacementState` and its random fleet placement with the rollback on failure.
 * `EnemyView` records shots in `cells[y * 10 + x]` and ignores squares off the board. It marks
 * sunk ships from an explicit list or, through `mark_sunk_through`, by finding the one run of
 * earlier hits that fits the reported size; `count_sunk_ships` from the board renderer confirms
 * the count that results. `MatchState` is checked to hold its own copy of the placement board.
 */
#include "game_state.hpp"
#include "ui/board_renderer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace client::game_state {
namespace {

using shared::game::Board;
using shared::game::Coord;
using shared::game::Orientation;
using shared::game::ShotResult;

TEST(GameStateTest, LastingResourcesStartWithTheirDefaults) {
    const GameConfig config;
    EXPECT_TRUE(config.no_touch);
    EXPECT_EQ(config.bot_difficulty, 1);
    EXPECT_EQ(GameMode{}, GameMode::Local);
    const OnlineData online;
    EXPECT_FALSE(online.queue_position);
    EXPECT_TRUE(online.nickname.empty());
    EXPECT_FALSE(online.opponent_nickname);
    EXPECT_FALSE(online.player_id);
    EXPECT_FALSE(online.match_id);
    EXPECT_FALSE(online.you_ready);
    EXPECT_FALSE(online.opponent_ready);
}

TEST(PlacementStateTest, StartsWithAnEmptyBoardAndTheWholeFleetLargestFirst) {
    for (const bool no_touch : {true, false}) {
        SCOPED_TRACE(no_touch);
        const PlacementState state(no_touch);
        EXPECT_EQ(state.board, Board(no_touch));
        // Sizes are kept largest first, and `current_size` starts at the head of that list.
        EXPECT_EQ(state.remaining, (std::vector<std::uint64_t>{4, 3, 3, 2, 2, 2, 1, 1, 1, 1}));
        EXPECT_EQ(state.current_size, 4U);
        EXPECT_EQ(state.orientation, Orientation::Horizontal);
        EXPECT_FALSE(state.hover_x);
        EXPECT_FALSE(state.hover_y);
        EXPECT_FALSE(state.preview_valid);
    }
}

TEST(EnemyViewTest, NewViewHasNoShot) {
    const EnemyView view;
    for (std::uint64_t y = 0; y < 10; ++y) {
        for (std::uint64_t x = 0; x < 10; ++x) {
            EXPECT_FALSE(view.is_shot(x, y)) << "(" << x << ", " << y << ")";
        }
    }
}

TEST(EnemyViewTest, MarkShotChangesOnlyTheSquareFiredAt) {
    struct Row {
        ShotResult result;
        EnemyCell expected;
    };
    for (const Row row :
         {Row{ShotResult::miss(), EnemyCell::Miss}, Row{ShotResult::hit(), EnemyCell::Hit},
          Row{ShotResult::sunk(3), EnemyCell::Sunk}}) {
        SCOPED_TRACE(shared::game::debug_text(row.result));
        EnemyView view;
        view.mark_shot(3, 7, row.result);
        // Index 7 * 10 + 3 = 73 is row 7, column 3.
        EXPECT_EQ(view.cells[7 * 10 + 3], row.expected);
        EXPECT_TRUE(view.is_shot(3, 7));
        // (7, 3) stays clear, which shows that x and y are not swapped.
        EXPECT_FALSE(view.is_shot(7, 3));
        EnemyView expected;
        expected.cells[73] = row.expected;
        // Comparing the whole view shows that no other square changed.
        EXPECT_EQ(view, expected);
    }
}

TEST(EnemyViewTest, SquaresOutsideTheBoardAreIgnored) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    EnemyView view;
    // Every square starts as `Hit`. Without a bounds check, (10, 0) would compute index 10, which
    // is (0, 1), and change it.
    view.cells.fill(EnemyCell::Hit);
    const EnemyView before = view;
    for (const auto& [x, y] :
         {std::pair<std::uint64_t, std::uint64_t>{10, 0}, {0, 10}, {max, max}}) {
        SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
        view.mark_shot(x, y, ShotResult::miss());
        // Off-board squares never count as shot, even though every real square is marked.
        EXPECT_FALSE(view.is_shot(x, y));
    }
    EXPECT_EQ(view, before);
}

TEST(EnemyViewTest, SunkShipTurnsAllItsSquaresSunk) {
    EnemyView view;
    view.mark_shot(2, 3, ShotResult::hit());
    view.mark_shot(3, 3, ShotResult::hit());
    view.mark_shot(4, 3, ShotResult::sunk(3));
    view.mark_shot(6, 3, ShotResult::miss());
    // The off-board (10, 3) in the list is ignored, and the miss at (6, 3) is untouched.
    const std::vector<Coord> ship{{2, 3}, {3, 3}, {4, 3}, {10, 3}};
    view.mark_sunk_ship(ship);

    EnemyView expected;
    expected.cells[32] = EnemyCell::Sunk;
    expected.cells[33] = EnemyCell::Sunk;
    expected.cells[34] = EnemyCell::Sunk;
    expected.cells[36] = EnemyCell::Miss;
    EXPECT_EQ(view, expected);
}

// Online only the shots are known: the sunk ship is found among the earlier hits, and a report
// that names no single run leaves a hit, never a lone sunk square that counts as a sunk 1.
TEST(EnemyViewTest, SunkReportTurnsTheOneRunOfHitsThatFitsItSunk) {
    struct Row {
        const char* name;
        std::vector<Coord> hits;
        std::vector<Coord> misses;
        Coord shot;
        std::uint64_t size;
        std::vector<Coord> sunk; ///< empty: the square fired at turns `Hit`
    };
    // Ambiguous cases fall back to a hit. Hits at (2, 1) and (4, 1) around (3, 1) make a run of 3,
    // which is not 2. (4, 4) with (5, 4) and (4, 5) fits a run of 2 both in its row and in its
    // column.
    const Row rows[] = {
        {"a sunk 1 alone", {}, {}, {4, 4}, 1, {{4, 4}}},
        {"a sunk 3 on a row, fired at its end",
         {{3, 2}, {4, 2}},
         {},
         {5, 2},
         3,
         {{3, 2}, {4, 2}, {5, 2}}},
        {"a sunk 3 on a row, fired at its middle",
         {{3, 2}, {5, 2}},
         {},
         {4, 2},
         3,
         {{3, 2}, {4, 2}, {5, 2}}},
        {"a sunk 3 on a column", {{7, 5}, {7, 6}}, {}, {7, 4}, 3, {{7, 4}, {7, 5}, {7, 6}}},
        {"a sunk 4 against the top edge",
         {{0, 1}, {0, 2}, {0, 3}},
         {},
         {0, 0},
         4,
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        {"a sunk 2 in the bottom right corner", {{9, 8}}, {}, {9, 9}, 2, {{9, 8}, {9, 9}}},
        {"a sunk 4 against the right edge",
         {{6, 7}, {7, 7}, {8, 7}},
         {},
         {9, 7},
         4,
         {{6, 7}, {7, 7}, {8, 7}, {9, 7}}},
        {"a sunk 2 ended by water", {{3, 6}}, {{2, 6}, {5, 6}}, {4, 6}, 2, {{3, 6}, {4, 6}}},
        {"a sunk 1 beside a hit of a ship still afloat", {{5, 5}}, {}, {6, 5}, 1, {{6, 5}}},
        {"a report that fits no run", {{3, 3}}, {}, {4, 3}, 3, {}},
        {"a report of 2 inside a stretch of 3 hits", {{2, 1}, {4, 1}}, {}, {3, 1}, 2, {}},
        {"a report of 2 that fits its row and its column", {{5, 4}, {4, 5}}, {}, {4, 4}, 2, {}},
        {"a report of 0", {}, {}, {1, 1}, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EnemyView view;
        for (const Coord& c : row.hits) {
            view.mark_shot(c.x, c.y, ShotResult::hit());
        }
        for (const Coord& c : row.misses) {
            view.mark_shot(c.x, c.y, ShotResult::miss());
        }
        // The expected view is built with the explicit methods: a hit on the square fired at when
        // nothing fits, then the listed squares turned sunk, where an empty list changes nothing.
        EnemyView expected = view;
        if (row.sunk.empty()) {
            expected.mark_shot(row.shot.x, row.shot.y, ShotResult::hit());
        }
        expected.mark_sunk_ship(row.sunk);

        view.mark_sunk_through(row.shot.x, row.shot.y, row.size);
        EXPECT_EQ(view, expected);
        for (std::uint64_t size = 1; size <= 4; ++size) {
            // Exactly one ship of the reported size should count, and only when a run was found;
            // every other size counts zero.
            const std::uint64_t whole = !row.sunk.empty() && size == row.size ? 1 : 0;
            EXPECT_EQ(ui::board_renderer::count_sunk_ships(view, size), whole) << "size " << size;
        }
    }
}

// A repeated report of a ship already sunk must not turn it back into hits.
TEST(EnemyViewTest, SunkReportOfASquareAlreadySunkChangesNothing) {
    EnemyView view;
    view.mark_shot(3, 2, ShotResult::hit());
    // The hit at (3, 2) and the report at (4, 2) form a sunk 2.
    view.mark_sunk_through(4, 2, 2);
    const EnemyView sunk = view;
    view.mark_sunk_through(4, 2, 2);
    // A report on the other square of the same ship changes nothing either.
    view.mark_sunk_through(3, 2, 2);
    EXPECT_EQ(view, sunk);
    EXPECT_EQ(ui::board_renderer::count_sunk_ships(view, 2), 1U);
}

TEST(EnemyViewTest, SunkReportOffTheBoardChangesNothing) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    EnemyView view;
    // (9, 0) holds a hit right next to (10, 0), and still no report from off the board changes it.
    view.mark_shot(9, 0, ShotResult::hit());
    const EnemyView before = view;
    for (const Coord& c : {Coord{10, 0}, Coord{0, 10}, Coord{max, 0}}) {
        view.mark_sunk_through(c.x, c.y, 2);
        EXPECT_EQ(view, before) << "(" << c.x << ", " << c.y << ")";
    }
}

// Every draw is 0: the first ship goes to (0, 0) and the second never finds room.
class StuckSource final : public shared::random::RandomSource {
public:
    // Every draw gives 0, so every placement attempt asks for the same square.
    std::uint64_t uniform_int(std::uint64_t, std::uint64_t) override { return 0; }
    bool coin() override { return true; }
    bool chance(double) override { return true; }
};

TEST(PlacementStateTest, RandomFleetReplacesHandPlacedShipsAndCompletesTheFleet) {
    PlacementState placement(true);
    ASSERT_TRUE(placement.board.place_ship(4, 0, 0, Orientation::Horizontal));
    placement.remaining.erase(placement.remaining.begin());
    placement.current_size = 3;
    placement.orientation = Orientation::Vertical;
    placement.hover_x = 5;
    placement.hover_y = 6;

    // The random fleet completes from a board that already held a hand-placed ship.
    ASSERT_TRUE(placement.place_fleet_randomly());
    EXPECT_TRUE(placement.remaining.empty());
    EXPECT_EQ(placement.board.ships().size(), 10U);
    // `current_size`, orientation and hover keep the values set before the call.
    EXPECT_EQ(placement.current_size, 3U);
    EXPECT_EQ(placement.orientation, Orientation::Vertical);
    EXPECT_EQ(placement.hover_x, 5U);
    EXPECT_EQ(placement.hover_y, 6U);
}

TEST(PlacementStateTest, FailedRandomFleetLeavesTheWholeFleetToPlace) {
    PlacementState placement(true);
    // Starts from a full board so the failure must also clear ships that were already placed.
    ASSERT_TRUE(placement.place_fleet_randomly());
    placement.current_size = 1;
    placement.orientation = Orientation::Vertical;
    placement.hover_x = 2;
    placement.hover_y = 3;
    StuckSource stuck;

    const auto result = placement.place_fleet_randomly(stuck);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "No se pudo colocar la flota aleatoriamente");
    // On failure the board is emptied, the whole fleet is owed again and `current_size` returns to
    // 4. Orientation and hover keep their values.
    EXPECT_EQ(placement.board, Board(true));
    EXPECT_EQ(placement.remaining, (std::vector<std::uint64_t>{4, 3, 3, 2, 2, 2, 1, 1, 1, 1}));
    EXPECT_EQ(placement.current_size, 4U);
    EXPECT_EQ(placement.orientation, Orientation::Vertical);
    EXPECT_EQ(placement.hover_x, 2U);
    EXPECT_EQ(placement.hover_y, 3U);
}

TEST(MatchStateTest, NewMatchOwnsACopyOfThePlacementBoard) {
    PlacementState placement(true);
    ASSERT_TRUE(placement.board.place_ship(2, 1, 1, Orientation::Vertical));
    // The aggregate is filled in the order player board, enemy view, a flag, `game_over`,
    // `winner`.
    MatchState match{placement.board, {}, true, false, std::nullopt};
    EXPECT_EQ(match.player_board, placement.board);
    EXPECT_EQ(match.enemy_view, EnemyView{});
    EXPECT_FALSE(match.game_over);
    EXPECT_FALSE(match.winner);

    // Firing on the match board reaches the ship placed at (1, 1).
    ASSERT_EQ(match.player_board.receive_shot(1, 1), ShotResult::hit());
    // The placement board still shows the square unhit and its ship with 0 hits, so the two boards
    // do not share state.
    EXPECT_EQ(placement.board.cell(1, 1), shared::game::Cell::occupied(0));
    EXPECT_EQ(placement.board.ships()[0].hits, 0U);
}

} // namespace
} // namespace client::game_state
