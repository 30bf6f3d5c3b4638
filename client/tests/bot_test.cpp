/*
 * Tests the battleship bot. `Bot::create` places a whole fleet. `record_result` turns hits into a
 * stack of neighbouring squares. `choose_shot` pops that stack while targeting and otherwise
 * hunts, at difficulty 1 with a parity chance and at other difficulties with one uniform draw.
 * `RecordingSource` forwards every draw to the thread's generator and keeps the arguments, so a
 * test can check which draws a choice asked for. The fixture seeds the thread generator with 11
 * before each test, so the random outcomes repeat from run to run. `available_cells` is tested for
 * the row-by-row order of the free squares it lists.
 */
#include "bot.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace shared::game {
// Failure messages show squares as (x, y) instead of raw bytes.
void PrintTo(const Coord& c, std::ostream* os) {
    *os << "(" << c.x << ", " << c.y << ")";
}
} // namespace shared::game

namespace client::bot {
namespace {

using game_state::EnemyCell;
using game_state::EnemyView;
using shared::game::Coord;
using shared::game::ShotResult;

// Used as a coordinate: one step right or down from it wraps to 0 in unsigned arithmetic, which
// would land on column or row 0 if the bounds check were skipped.
constexpr auto MAX = std::numeric_limits<std::uint64_t>::max();

/// Passes every draw on to the thread's generator and notes what was asked.
class RecordingSource final : public shared::random::RandomSource {
public:
    // Returns exactly what the thread generator returns, so recording changes nothing the bot
    // sees; each `(low, high)` pair is kept in order of the calls.
    std::uint64_t uniform_int(std::uint64_t low, std::uint64_t high) override {
        ranges.push_back({low, high});
        return shared::random::thread_source().uniform_int(low, high);
    }
    bool coin() override {
        ++coins;
        return shared::random::thread_source().coin();
    }
    bool chance(double probability) override {
        chances.push_back(probability);
        return shared::random::thread_source().chance(probability);
    }

    // Stored as `Coord` so a test can compare the list with `Coord` literals and a failure prints
    // through `PrintTo`; `x` holds `low` and `y` holds `high`.
    std::vector<Coord> ranges; // (low, high) of each uniform draw
    std::vector<double> chances;
    int coins = 0;
};

// Every listed square is marked a miss; these tests only need to know whether a square was fired
// at.
EnemyView grid_with_shots(const std::vector<Coord>& shots) {
    EnemyView grid;
    for (const Coord& c : shots) {
        grid.mark_shot(c.x, c.y, ShotResult::miss());
    }
    return grid;
}

class BotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes every hunt draw repeat, so the statistical and no-repeat tests give
        // the same result each run.
        shared::random::seed_thread_source(11);
        auto created = Bot::create(1, true);
        ASSERT_TRUE(created);
        bot_ = std::move(*created);
    }

    /// The next shots while the bot is targeting; a random draw here would be a fault.
    std::vector<Coord> pop_targets(int n, const EnemyView& grid) {
        // A fresh `RecordingSource` per shot lets the check name the exact shot that asked for a
        // draw. The grid is never updated between pops, so only squares already marked in `grid`
        // are dropped.
        std::vector<Coord> shots;
        for (int i = 0; i < n; ++i) {
            RecordingSource source;
            shots.push_back(bot_->choose_shot(grid, source));
            EXPECT_TRUE(source.ranges.empty() && source.chances.empty()) << "drew at shot " << i;
        }
        return shots;
    }

    // Filled in `SetUp` from the created result; `ASSERT_TRUE` there ends the test before any use
    // if creation failed.
    std::optional<Bot> bot_;
};

TEST_F(BotTest, NewBotHasAWholeFleetAndNothingQueued) {
    for (const bool no_touch : {true, false}) {
        SCOPED_TRACE(no_touch);
        auto bot = Bot::create(1, no_touch);
        ASSERT_TRUE(bot);
        EXPECT_EQ(bot->board().no_touch(), no_touch);
        std::vector<std::uint64_t> sizes;
        for (const auto& ship : bot->board().ships()) {
            sizes.push_back(ship.size);
        }
        // The board's ships come out in the same order and sizes as `fleet_sizes()`.
        EXPECT_EQ(sizes, shared::game::fleet_sizes());
        EXPECT_TRUE(bot->targets().empty());
        EXPECT_FALSE(bot->targeting());
        EXPECT_EQ(bot->difficulty(), 1);
    }
}

TEST(BotCreateTest, ReportsAFleetThatFindsNoRoom) {
    // Every attempt asks for (0, 0): the first ship goes there and the second never fits.
    class StuckSource final : public shared::random::RandomSource {
    public:
        // Zero for every draw puts each attempt at the same square, so fleet placement can never
        // finish.
        std::uint64_t uniform_int(std::uint64_t, std::uint64_t) override { return 0; }
        bool coin() override { return true; }
        bool chance(double) override { return true; }
    } source;
    const auto bot = Bot::create(1, true, source);
    ASSERT_FALSE(bot);
    // The bot's own message is shown, while `cause` keeps the rule error from fleet placement.
    EXPECT_EQ(bot.error().message(), "El bot deberia poder colocar su flota");
    EXPECT_EQ(bot.error().cause.kind, shared::game::RuleError::Kind::RandomFleetFailed);
}

TEST_F(BotTest, OneHitQueuesFourNeighboursTriedRightLeftDownUp) {
    bot_->record_result(4, 4, ShotResult::hit());
    EXPECT_TRUE(bot_->targeting());
    // Neighbours are queued up, down, left, right: for (4, 4) that is (4, 3), (4, 5), (3, 4), (5,
    // 4).
    EXPECT_EQ(bot_->targets(), (std::vector<Coord>{{4, 3}, {4, 5}, {3, 4}, {5, 4}}));
    // Shots come off the back of the list, so they are fired in reverse queue order, right first.
    EXPECT_EQ(pop_targets(4, grid_with_shots({{4, 4}})),
              (std::vector<Coord>{{5, 4}, {3, 4}, {4, 5}, {4, 3}}));
    EXPECT_TRUE(bot_->targets().empty());
    // An emptied stack does not end targeting; only a sunk report does.
    EXPECT_TRUE(bot_->targeting());
}

TEST_F(BotTest, SecondHitStacksOnTheFirstAndFiredAtTargetsAreDropped) {
    bot_->record_result(4, 4, ShotResult::hit());
    ASSERT_EQ(pop_targets(1, grid_with_shots({{4, 4}})), (std::vector<Coord>{{5, 4}}));
    bot_->record_result(5, 4, ShotResult::hit());
    const EnemyView grid = grid_with_shots({{4, 4}, {5, 4}});
    // (4, 4) is queued again although it was fired at: the next choice drops it.
    EXPECT_EQ(bot_->targets(),
              (std::vector<Coord>{{4, 3}, {4, 5}, {3, 4}, {5, 3}, {5, 5}, {4, 4}, {6, 4}}));
    // Pops (6, 4), (5, 5), (5, 3), then finds (4, 4) marked in the grid and skips it without
    // spending a shot, then continues with (3, 4), (4, 5), (4, 3).
    EXPECT_EQ(pop_targets(6, grid),
              (std::vector<Coord>{{6, 4}, {5, 5}, {5, 3}, {3, 4}, {4, 5}, {4, 3}}));
}

TEST_F(BotTest, HitNextToAQueuedSquareDoesNotQueueItTwice) {
    bot_->record_result(4, 4, ShotResult::hit());
    bot_->record_result(4, 6, ShotResult::hit());
    // The hit at (4, 6) would queue (4, 5), (4, 7), (3, 6), (5, 6); (4, 5) is already on the stack
    // from (4, 4), so only the last three are added.
    EXPECT_EQ(bot_->targets(),
              (std::vector<Coord>{{4, 3}, {4, 5}, {3, 4}, {5, 4}, {4, 7}, {3, 6}, {5, 6}}));
}

TEST_F(BotTest, NeighboursOffTheBoardAreSkipped) {
    struct Row {
        std::string name;
        Coord hit;
        std::vector<Coord> queued;
    };
    // Worked: (0, 0) has no up or left neighbour, leaving down (0, 1) and right (1, 0). (9, 9)
    // keeps up (9, 8) and left (8, 9).
    const std::vector<Row> rows = {
        {"TopLeft", {0, 0}, {{0, 1}, {1, 0}}},
        {"BottomRight", {9, 9}, {{9, 8}, {8, 9}}},
        {"TopRight", {9, 0}, {{9, 1}, {8, 0}}},
        {"LeftEdge", {0, 5}, {{0, 4}, {0, 6}, {1, 5}}},
        // One past the last value wraps to 0; nothing may land on the board that way.
        {"FarBeyond", {MAX, MAX}, {}},
        {"FarColumn", {MAX, 5}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto bot = Bot::create(1, true);
        ASSERT_TRUE(bot);
        bot->record_result(row.hit.x, row.hit.y, ShotResult::hit());
        EXPECT_EQ(bot->targets(), row.queued);
        // A hit that queues nothing still switches targeting on.
        EXPECT_TRUE(bot->targeting());
    }
}

TEST_F(BotTest, MissKeepsTheStackAndSunkEndsTheChase) {
    bot_->record_result(4, 4, ShotResult::hit());
    const auto queued = bot_->targets();
    bot_->record_result(5, 4, ShotResult::miss());
    // A miss leaves the stack exactly as it was, even when the square fired at was not the one on
    // top.
    EXPECT_EQ(bot_->targets(), queued);
    EXPECT_TRUE(bot_->targeting());

    bot_->record_result(3, 4, ShotResult::sunk(2));
    EXPECT_TRUE(bot_->targets().empty());
    EXPECT_FALSE(bot_->targeting());
    RecordingSource source;
    (void)bot_->choose_shot(grid_with_shots({{4, 4}, {5, 4}, {3, 4}}), source);
    // Exactly one chance draw at `PARITY_CHANCE` shows that the next choice went through the hunt
    // path.
    EXPECT_EQ(source.chances, std::vector<double>{Bot::PARITY_CHANCE}); // hunting again
}

TEST_F(BotTest, ExhaustedStackHuntsButStaysTargeting) {
    bot_->record_result(0, 0, ShotResult::hit());
    // The corner hit queues only (0, 1) and (1, 0), and both are already fired at, so the stack
    // empties without a shot.
    const EnemyView grid = grid_with_shots({{0, 0}, {0, 1}, {1, 0}});
    RecordingSource source;
    const Coord shot = bot_->choose_shot(grid, source);
    EXPECT_FALSE(grid.is_shot(shot.x, shot.y));
    // The choice fell through to hunting, which asked for one parity chance.
    EXPECT_EQ(source.chances.size(), 1U);
    EXPECT_TRUE(bot_->targets().empty());
    EXPECT_TRUE(bot_->targeting());
}

TEST_F(BotTest, HuntingNeverPicksAFiredAtSquare) {
    EnemyView grid;
    // Marks every third index from 0 to 99, 34 squares. Cells are laid out as `y * 10 + x`, so the
    // marks spread over every row.
    for (std::uint64_t i = 0; i < 100; i += 3) {
        grid.cells[i] = EnemyCell::Miss;
    }
    for (int i = 0; i < 2000; ++i) {
        const Coord shot = bot_->choose_shot(grid);
        ASSERT_FALSE(grid.is_shot(shot.x, shot.y)) << "(" << shot.x << ", " << shot.y << ")";
    }
}

TEST_F(BotTest, OnlyOddSquaresLeftMeansAUniformChoiceWithoutACoin) {
    EnemyView grid;
    for (std::uint64_t y = 0; y < 10; ++y) {
        for (std::uint64_t x = 0; x < 10; ++x) {
            // Marks every square where `x + y` is even, leaving the 50 odd squares.
            if ((x + y) % 2 == 0) {
                grid.mark_shot(x, y, ShotResult::miss());
            }
        }
    }
    RecordingSource source;
    const Coord shot = bot_->choose_shot(grid, source);
    EXPECT_EQ((shot.x + shot.y) % 2, 1U);
    // With no even square left the chance is never asked, and one uniform draw over indices 0 to
    // 49 picks among the odd squares.
    EXPECT_TRUE(source.chances.empty());
    EXPECT_EQ(source.ranges, (std::vector<Coord>{{0, 49}}));
}

// With E even and O odd squares left, a parity square comes up with probability
// 0.7 + 0.3 * E / (E + O): the coin, or the plain draw landing on one.
TEST_F(BotTest, HuntingFavoursTheCheckerboardAsTheCoinSays) {
    struct Row {
        std::string name;
        std::uint64_t fired_rows; // even squares fired in rows 0 .. fired_rows - 1
        double expected;
    };
    for (const Row& row : {Row{"FreshGrid", 0, 0.7 + 0.3 * 0.5},
                           Row{"HalfTheEvenSquaresGone", 5, 0.7 + 0.3 * 25.0 / 75.0}}) {
        SCOPED_TRACE(row.name);
        EnemyView grid;
        for (std::uint64_t y = 0; y < row.fired_rows; ++y) {
            // Starting at `y % 2` and stepping by 2 keeps `x + y` even, so only parity squares are
            // marked.
            for (std::uint64_t x = y % 2; x < 10; x += 2) {
                grid.mark_shot(x, y, ShotResult::miss());
            }
        }
        constexpr int draws = 20000;
        int parity = 0;
        for (int i = 0; i < draws; ++i) {
            const Coord shot = bot_->choose_shot(grid);
            parity += (shot.x + shot.y) % 2 == 0 ? 1 : 0;
        }
        // Four standard deviations of the binomial share at these odds.
        EXPECT_NEAR(parity / double{draws}, row.expected, 0.013);
    }
}

TEST_F(BotTest, LastFreeSquareIsChosen) {
    for (const std::uint8_t difficulty : {std::uint8_t{1}, std::uint8_t{2}}) {
        SCOPED_TRACE(int{difficulty});
        auto bot = Bot::create(difficulty, true);
        ASSERT_TRUE(bot);
        EnemyView grid;
        grid.cells.fill(EnemyCell::Miss);
        // Index 63 is row 6, column 3, the only square left unmarked.
        grid.cells[6 * 10 + 3] = EnemyCell::Unknown;
        EXPECT_EQ(bot->choose_shot(grid), (Coord{3, 6}));
    }
}

TEST(BotUniformTest, OtherDifficultiesIgnoreTheStackAndDrawUniformly) {
    // Every difficulty except 1 is tried at both ends of its range.
    for (const std::uint8_t difficulty : {std::uint8_t{0}, std::uint8_t{2}, std::uint8_t{255}}) {
        SCOPED_TRACE(int{difficulty});
        auto bot = Bot::create(difficulty, true);
        ASSERT_TRUE(bot);
        bot->record_result(4, 4, ShotResult::hit());
        const EnemyView grid = grid_with_shots({{4, 4}, {7, 1}});
        RecordingSource source;
        const Coord shot = bot->choose_shot(grid, source);
        EXPECT_FALSE(grid.is_shot(shot.x, shot.y));
        EXPECT_TRUE(source.chances.empty());
        // Two of 100 squares are fired at, so the single draw spans indices 0 to 97. Neither the
        // queued hit neighbours nor the parity chance are consulted.
        EXPECT_EQ(source.ranges, (std::vector<Coord>{{0, 97}}));
    }
}

TEST(BotDeathTest, FullGridIsAProgrammingError) {
    auto bot = Bot::create(1, true);
    ASSERT_TRUE(bot);
    EnemyView grid;
    grid.cells.fill(EnemyCell::Hit);
    // With every square marked there is nothing to choose, and the call ends the process with this
    // message.
    EXPECT_DEATH((void)bot->choose_shot(grid), "Deberia haber celdas disponibles");
    bot->record_result(4, 4, ShotResult::hit()); // a stack of fired-at squares changes nothing
    EXPECT_DEATH((void)bot->choose_shot(grid), "Deberia haber celdas disponibles");
}

TEST(AvailableCellsTest, ListsFreeSquaresRowByRow) {
    const EnemyView grid = grid_with_shots({{3, 0}, {0, 1}, {9, 9}});
    const auto cells = available_cells(grid);
    // 100 squares minus the 3 fired at leaves 97.
    ASSERT_EQ(cells.size(), 97U);
    EXPECT_EQ(cells[0], (Coord{0, 0}));
    // (3, 0) is skipped, so index 3 holds (4, 0).
    EXPECT_EQ(cells[3], (Coord{4, 0}));
    // Row 0 gives 9 squares at indices 0 to 8; (0, 1) is fired at, so index 9 is (1, 1).
    EXPECT_EQ(cells[9], (Coord{1, 1}));
    // (9, 9) is fired at, so the list ends one square earlier.
    EXPECT_EQ(cells.back(), (Coord{8, 9}));
    for (std::size_t i = 1; i < cells.size(); ++i) {
        EXPECT_LT(cells[i - 1].y * 10 + cells[i - 1].x, cells[i].y * 10 + cells[i].x);
    }
}

} // namespace
} // namespace client::bot
