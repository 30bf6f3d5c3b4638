#include "game_state.hpp"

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
        EXPECT_EQ(view.cells[7 * 10 + 3], row.expected);
        EXPECT_TRUE(view.is_shot(3, 7));
        EXPECT_FALSE(view.is_shot(7, 3));
        EnemyView expected;
        expected.cells[73] = row.expected;
        EXPECT_EQ(view, expected);
    }
}

TEST(EnemyViewTest, SquaresOutsideTheBoardAreIgnored) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    EnemyView view;
    view.cells.fill(EnemyCell::Hit);
    const EnemyView before = view;
    for (const auto& [x, y] :
         {std::pair<std::uint64_t, std::uint64_t>{10, 0}, {0, 10}, {max, max}}) {
        SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
        view.mark_shot(x, y, ShotResult::miss());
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
    const std::vector<Coord> ship{{2, 3}, {3, 3}, {4, 3}, {10, 3}};
    view.mark_sunk_ship(ship);

    EnemyView expected;
    expected.cells[32] = EnemyCell::Sunk;
    expected.cells[33] = EnemyCell::Sunk;
    expected.cells[34] = EnemyCell::Sunk;
    expected.cells[36] = EnemyCell::Miss;
    EXPECT_EQ(view, expected);
}

// Every draw is 0: the first ship goes to (0, 0) and the second never finds room.
class StuckSource final : public shared::random::RandomSource {
public:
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

    ASSERT_TRUE(placement.place_fleet_randomly());
    EXPECT_TRUE(placement.remaining.empty());
    EXPECT_EQ(placement.board.ships().size(), 10U);
    EXPECT_EQ(placement.current_size, 3U);
    EXPECT_EQ(placement.orientation, Orientation::Vertical);
    EXPECT_EQ(placement.hover_x, 5U);
    EXPECT_EQ(placement.hover_y, 6U);
}

TEST(PlacementStateTest, FailedRandomFleetLeavesTheWholeFleetToPlace) {
    PlacementState placement(true);
    ASSERT_TRUE(placement.place_fleet_randomly());
    placement.current_size = 1;
    placement.orientation = Orientation::Vertical;
    placement.hover_x = 2;
    placement.hover_y = 3;
    StuckSource stuck;

    const auto result = placement.place_fleet_randomly(stuck);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "No se pudo colocar la flota aleatoriamente");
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
    MatchState match{placement.board, {}, true, false, std::nullopt};
    EXPECT_EQ(match.player_board, placement.board);
    EXPECT_EQ(match.enemy_view, EnemyView{});
    EXPECT_FALSE(match.game_over);
    EXPECT_FALSE(match.winner);

    ASSERT_EQ(match.player_board.receive_shot(1, 1), ShotResult::hit());
    EXPECT_EQ(placement.board.cell(1, 1), shared::game::Cell::occupied(0));
    EXPECT_EQ(placement.board.ships()[0].hits, 0U);
}

} // namespace
} // namespace client::game_state
