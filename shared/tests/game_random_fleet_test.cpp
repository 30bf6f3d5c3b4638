/*
 * Tests random fleet placement on a Board in two ways. One seeds the thread source 500 ways under
 * each touch rule and checks every fleet against the rules from scratch. The other uses a scripted
 * source that feeds exact x, y and coin draws. That pins down the draw order, that heads means
 * horizontal, how many refused attempts are allowed, and that placing a fleet first clears earlier
 * ships and shots.
 */
#include <shared/game.hpp>
#include <shared/random.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace shared::game {
namespace {

constexpr auto H = Orientation::Horizontal;
constexpr auto V = Orientation::Vertical;

struct Attempt {
    std::uint64_t x;
    std::uint64_t y;
    bool heads;
};

/// Serves scripted attempts (x, then y, then the coin) and repeats the last one once the script
/// runs out. It notes any draw out of that order or outside the board's range.
class ScriptedPlacementSource final : public random::RandomSource {
public:
    explicit ScriptedPlacementSource(std::vector<Attempt> script) : script_(std::move(script)) {}

    std::uint64_t uniform_int(std::uint64_t low, std::uint64_t high) override {
        // Only the first two draws of an attempt may be uniform_int, each over the whole board
        // range; a third draw before the coin, or any other range, sets the flag.
        out_of_order_ |= step_ == 2 || low != 0 || high != BOARD_SIZE - 1;
        const Attempt& a = current();
        return step_++ == 0 ? a.x : a.y;
    }
    bool coin() override {
        // The coin closes an attempt: it must follow exactly two draws, resets the step and counts
        // the attempt.
        out_of_order_ |= step_ != 2;
        step_ = 0;
        const bool heads = current().heads;
        ++attempts_;
        return heads;
    }
    // Placement is expected never to call chance, so any call marks the draws out of order.
    bool chance(double) override {
        out_of_order_ = true;
        return false;
    }

    std::uint64_t attempts() const { return attempts_; }
    bool out_of_order() const { return out_of_order_; }

private:
    const Attempt& current() const {
        // Once the attempts outrun the script, its last entry is served again and again.
        return script_[std::min<std::uint64_t>(attempts_, script_.size() - 1)];
    }

    std::vector<Attempt> script_;
    std::uint64_t attempts_ = 0;
    int step_ = 0;
    bool out_of_order_ = false;
};

/// A legal no-touch fleet, in placement order, with x and y told apart on purpose.
const std::vector<Attempt> LEGAL_FLEET = {
    {0, 0, true},  {5, 0, true}, {0, 2, true}, {4, 2, true}, {7, 2, true},
    {9, 5, false}, {3, 4, true}, {5, 4, true}, {7, 4, true}, {0, 8, true},
};

// Attempt i becomes ship i, with sizes in fleet order 4, 3, 3, 2, 2, 2, 1, 1, 1, 1. Each heads
// attempt gives H; the one tails attempt, (9, 5), gives V.
const std::vector<ShipPlacement> LEGAL_PLACEMENTS = {
    {4, 0, 0, H}, {3, 5, 0, H}, {3, 0, 2, H}, {2, 4, 2, H}, {2, 7, 2, H},
    {2, 9, 5, V}, {1, 3, 4, H}, {1, 5, 4, H}, {1, 7, 4, H}, {1, 0, 8, H},
};

/// The fleet table, the no-touch rule and the board invariants, checked from scratch.
void expect_valid_fleet(const Board& board) {
    const auto& ships = board.ships();
    ASSERT_EQ(ships.size(), 10U);
    // Maps each square, at index y * BOARD_SIZE + x, to the index of the ship on it, or -1.
    std::vector<int> owner(BOARD_SIZE * BOARD_SIZE, -1);
    for (std::uint64_t i = 0; i < ships.size(); ++i) {
        const Ship& ship = ships[i];
        EXPECT_EQ(ship.id, i);
        EXPECT_EQ(ship.size, fleet_sizes()[i]);
        EXPECT_EQ(ship.hits, 0U);
        for (const Coord& c : ship.occupied_cells()) {
            ASSERT_LT(c.x, BOARD_SIZE);
            ASSERT_LT(c.y, BOARD_SIZE);
            EXPECT_EQ(board.cell(c.x, c.y), Cell::occupied(i));
            EXPECT_EQ(owner[c.y * BOARD_SIZE + c.x], -1) << "two ships on one square";
            owner[c.y * BOARD_SIZE + c.x] = static_cast<int>(i);
        }
    }
    std::uint64_t occupied = 0;
    for (std::uint64_t y = 0; y < BOARD_SIZE; ++y) {
        for (std::uint64_t x = 0; x < BOARD_SIZE; ++x) {
            const int me = owner[y * BOARD_SIZE + x];
            EXPECT_EQ(board.cell(x, y).kind, me < 0 ? Cell::Kind::Empty : Cell::Kind::Occupied);
            occupied += me < 0 ? 0U : 1U;
            // The touch check runs only for occupied squares, and only when the board enforces the
            // no-touch rule.
            if (me < 0 || !board.no_touch()) {
                continue;
            }
            // The 3x3 block around the square, diagonals and the square itself included, clamped
            // to 0..9 so that edge squares look only at squares on the board.
            for (std::uint64_t ny = y == 0 ? 0 : y - 1; ny <= std::min<std::uint64_t>(y + 1, 9);
                 ++ny) {
                for (std::uint64_t nx = x == 0 ? 0 : x - 1; nx <= std::min<std::uint64_t>(x + 1, 9);
                     ++nx) {
                    const int other = owner[ny * BOARD_SIZE + nx];
                    EXPECT_TRUE(other < 0 || other == me) << "ships " << me << " and " << other
                                                          << " touch at (" << x << ", " << y << ")";
                }
            }
        }
    }
    // The fleet sizes sum to 4 + 3 + 3 + 2 + 2 + 2 + 1 + 1 + 1 + 1 = 20 squares.
    EXPECT_EQ(occupied, 20U);
}

TEST(RandomFleetTest, EveryRandomFleetKeepsTheRules) {
    for (const bool no_touch : {true, false}) {
        for (std::uint64_t seed = 0; seed < 500; ++seed) {
            SCOPED_TRACE(testing::Message() << "no_touch " << no_touch << " seed " << seed);
            random::seed_thread_source(seed);
            Board board(no_touch);
            ASSERT_TRUE(board.place_fleet_randomly());
            expect_valid_fleet(board);
            EXPECT_EQ(board.no_touch(), no_touch);
            // Stops at the first failing seed so that one fault does not repeat over a thousand
            // runs.
            if (HasFailure()) {
                return;
            }
        }
    }
}

TEST(RandomFleetTest, DrawsXThenYThenTheCoinAndHeadsIsHorizontal) {
    ScriptedPlacementSource source(LEGAL_FLEET);
    Board board;
    ASSERT_TRUE(board.place_fleet_randomly(source));
    EXPECT_FALSE(source.out_of_order());
    // The legal script holds no refusals, so each of the ten ships takes exactly one attempt.
    EXPECT_EQ(source.attempts(), 10U);
    EXPECT_EQ(board.ship_placements(), LEGAL_PLACEMENTS);
    expect_valid_fleet(board);
}

TEST(RandomFleetTest, ClearsTheOldFleetAndShotsFirst) {
    Board board;
    // The ship covers (8, 8) and (9, 8), which no new ship covers or borders, so only clearing can
    // explain its absence from the placements.
    ASSERT_TRUE(board.place_ship(2, 8, 8, H)); // where nothing of the new fleet goes
    ASSERT_TRUE(board.receive_shot(5, 9));
    ASSERT_TRUE(board.receive_shot(8, 8));
    ScriptedPlacementSource source(LEGAL_FLEET);
    ASSERT_TRUE(board.place_fleet_randomly(source));
    EXPECT_EQ(board.ship_placements(), LEGAL_PLACEMENTS);
    expect_valid_fleet(board);
}

std::vector<Attempt> script_with_refusals(std::uint64_t ship, std::uint64_t refusals) {
    // The refusals go in just before ship `ship`, after all the ships ahead of it are placed.
    const auto split = LEGAL_FLEET.begin() + static_cast<std::ptrdiff_t>(ship);
    std::vector<Attempt> script(LEGAL_FLEET.begin(), split);
    // (0, 0) is taken by the first ship, so every one of these is refused.
    script.insert(script.end(), refusals, Attempt{0, 0, false});
    script.insert(script.end(), split, LEGAL_FLEET.end());
    return script;
}

TEST(RandomFleetTest, TheThousandAndFirstAttemptStillCounts) {
    // Ship 1 is refused right after the first ship; ship 9 is refused only after all the others.
    for (const std::uint64_t ship : {1U, 9U}) {
        SCOPED_TRACE(ship);
        ScriptedPlacementSource source(script_with_refusals(ship, 1000));
        Board board;
        ASSERT_TRUE(board.place_fleet_randomly(source));
        // Ten accepted attempts plus 1000 refused ones: a thousand refusals still leave the ship
        // placed.
        EXPECT_EQ(source.attempts(), 1010U);
        EXPECT_EQ(board.ship_placements(), LEGAL_PLACEMENTS);
    }
}

TEST(RandomFleetTest, GivesUpAfterOneThousandAndOneRefusalsAndLeavesTheBoardCleared) {
    for (const bool no_touch : {true, false}) {
        SCOPED_TRACE(no_touch);
        // The script ends on a refused attempt, which then repeats for ever.
        std::vector<Attempt> script(LEGAL_FLEET.begin(), LEGAL_FLEET.begin() + 3);
        // (0, 0) is held by the first ship, so the fourth ship is refused on every attempt.
        script.push_back({0, 0, true});
        ScriptedPlacementSource source(script);
        Board board(no_touch);
        // An earlier ship and shot, so that the last check shows a failed placement still clears
        // them.
        ASSERT_TRUE(board.place_ship(1, 9, 9, H));
        ASSERT_TRUE(board.receive_shot(9, 9));

        const auto result = board.place_fleet_randomly(source);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), "No se pudo colocar la flota aleatoriamente");
        EXPECT_EQ(source.attempts(), 3U + 1001U); // no retry of the whole fleet either
        // After giving up, the board equals a fresh one with the same touch rule: no ships and no
        // shots.
        EXPECT_EQ(board, Board(no_touch));
    }
}

} // namespace
} // namespace shared::game
