/*
 * Checks the battleship board rules. A board can be built with or without the no-touch rule, ships
 * are placed against the edges, other ships and their surroundings, and shots turn squares into
 * Miss or Hit and report a sinking with the ship's size. Refusals are checked by their fixed
 * message and by comparing the whole board with a copy taken before the call, so a refused call
 * must change nothing. count_cells tallies the squares of one kind for checks over the whole grid,
 * and the bounds table runs every edge case under both rule settings.
 */
#include <shared/game.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shared::game {
namespace {

constexpr auto H = Orientation::Horizontal;
constexpr auto V = Orientation::Vertical;
// MAX pushes a coordinate past every board index, and adding a ship size to it wraps around in 64
// bits.
constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();

// Walks every cell the board exposes and counts those of the given kind; a fresh board must give
// 100 Empty squares.
std::uint64_t count_cells(const Board& board, Cell::Kind kind) {
    std::uint64_t n = 0;
    for (const Cell& cell : board.cells()) {
        n += cell.kind == kind ? 1U : 0U;
    }
    return n;
}

// With no ships at all, all_ships_sunk is already true, so an empty fleet counts as sunk under
// either rule.
TEST(BoardTest, NewBoardIsEmptyAndCountsAsAllSunk) {
    for (const bool no_touch : {true, false}) {
        SCOPED_TRACE(no_touch);
        const Board board(no_touch);
        EXPECT_EQ(count_cells(board, Cell::Kind::Empty), 100U);
        EXPECT_TRUE(board.ships().empty());
        EXPECT_TRUE(board.ship_placements().empty());
        EXPECT_TRUE(board.all_ships_sunk());
        EXPECT_EQ(board.no_touch(), no_touch);
    }
    // A board built with no argument keeps the no-touch rule on.
    EXPECT_TRUE(Board{}.no_touch());
}

// Other tests compare refusals against these same texts, so changing a message here means changing
// them there too.
TEST(BoardTest, RefusalsCarryTheirFixedText) {
    EXPECT_EQ(RuleError{RuleError::Kind::InvalidPlacement}.message(),
              "Posicion invalida para el barco");
    EXPECT_EQ(RuleError{RuleError::Kind::OutOfBoard}.message(), "Coordenadas fuera del tablero");
    EXPECT_EQ(RuleError{RuleError::Kind::AlreadyShot}.message(),
              "Ya se ha disparado a esta casilla");
    EXPECT_EQ(RuleError{RuleError::Kind::RandomFleetFailed}.message(),
              "No se pudo colocar la flota aleatoriamente");
}

TEST(BoardTest, ShotResultDebugText) {
    EXPECT_EQ(debug_text(ShotResult::miss()), "Miss");
    EXPECT_EQ(debug_text(ShotResult::hit()), "Hit");
    EXPECT_EQ(debug_text(ShotResult::sunk(3)), "Sunk(3)");
}

// Ten ships, largest first: one of 4, two of 3, three of 2 and four of 1, which is 20 squares in
// all.
TEST(BoardTest, FleetExpandsLargestFirst) {
    EXPECT_EQ(fleet_sizes(), (std::vector<std::uint64_t>{4, 3, 3, 2, 2, 2, 1, 1, 1, 1}));
}

// A horizontal ship runs along x from its first square and a vertical one runs along y. The size-2
// vertical ship at (9, 8) ends exactly on the last row, 9.
TEST(ShipTest, OccupiedCellsRunFromTheFirstSquare) {
    const Ship horizontal{0, 3, 2, 5, 0, H};
    EXPECT_EQ(horizontal.occupied_cells(), (std::vector<Coord>{{2, 5}, {3, 5}, {4, 5}}));
    const Ship vertical{1, 2, 9, 8, 0, V};
    EXPECT_EQ(vertical.occupied_cells(), (std::vector<Coord>{{9, 8}, {9, 9}}));
}

// One edge case. Its name also becomes the gtest parameter name, so it must be unique and hold
// only letters, digits and underscores.
struct BoundsCase {
    std::string name;
    std::uint64_t size;
    std::uint64_t x;
    std::uint64_t y;
    Orientation orientation;
    bool fits;
};

class BoardBoundsTest : public ::testing::TestWithParam<BoundsCase> {};

// can_place_ship and place_ship must agree on every case. A placement refused by the board edge
// reports the InvalidPlacement text, not the OutOfBoard one.
TEST_P(BoardBoundsTest, FitsOnlyInsideTheBoard) {
    const BoundsCase& c = GetParam();
    for (const bool no_touch : {true, false}) {
        SCOPED_TRACE(no_touch);
        Board board(no_touch);
        EXPECT_EQ(board.can_place_ship(c.size, c.x, c.y, c.orientation), c.fits);
        // The copy lets Board's equality show that a refused placement left the board unchanged.
        const Board before = board;
        const auto placed = board.place_ship(c.size, c.x, c.y, c.orientation);
        EXPECT_EQ(placed.has_value(), c.fits);
        if (!c.fits) {
            EXPECT_EQ(placed.error().message(), "Posicion invalida para el barco");
            EXPECT_EQ(board, before);
        }
    }
}

// Worked edges: a size-4 ship at x 6 covers columns 6 to 9 and fits, but at x 7 it would need
// column 10. A whole row of 10 fits at x 0, 11 squares never fit, and a ship of 0 squares is
// refused.
INSTANTIATE_TEST_SUITE_P(Edges, BoardBoundsTest,
                         ::testing::Values(BoundsCase{"HorizontalFourAtSix", 4, 6, 0, H, true},
                                           BoundsCase{"HorizontalFourAtSeven", 4, 7, 0, H, false},
                                           BoundsCase{"VerticalFourAtSix", 4, 0, 6, V, true},
                                           BoundsCase{"VerticalFourAtSeven", 4, 0, 7, V, false},
                                           BoundsCase{"HorizontalOnRowTen", 1, 0, 10, H, false},
                                           BoundsCase{"VerticalOnColumnTen", 1, 10, 0, V, false},
                                           BoundsCase{"WholeRow", 10, 0, 9, H, true},
                                           BoundsCase{"LongerThanTheBoard", 11, 0, 0, V, false},
                                           BoundsCase{"NoSquares", 0, 3, 3, H, false},
                                           // x + size wraps around to 2 in 64 bits.
                                           BoundsCase{"SumWrapsAround", 4, MAX - 1, 0, H, false},
                                           BoundsCase{"HugeRow", 1, 0, MAX, V, false}),
                         [](const auto& row) { return row.param.name; });

// Every square within one step (diagonals included) of a ship refuses a new ship; every other
// free square takes one. Worked out by distance, independently of the neighbour walk.
TEST(BoardNoTouchTest, RefusesExactlyTheSquaresAroundAShip) {
    // A default board, so the no-touch rule holds; the ship covers (4, 4) to (6, 4).
    Board board;
    ASSERT_TRUE(board.place_ship(3, 4, 4, H));
    for (std::uint64_t y = 0; y < BOARD_SIZE; ++y) {
        for (std::uint64_t x = 0; x < BOARD_SIZE; ++x) {
            SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
            // x + 1 >= 4 means x >= 3, so the refused box runs from x 3 to 7 and y 3 to 5. That
            // makes 15 squares refuse a 1-square ship while the other 85 take one.
            const bool near_ship = x + 1 >= 4 && x <= 7 && y + 1 >= 4 && y <= 5;
            EXPECT_EQ(board.can_place_ship(1, x, y, H), !near_ship);
        }
    }
}

// Every square of a longer ship is checked for contact, not only its first one.
TEST(BoardNoTouchTest, LongShipRefusedWhenOnlyItsFarEndTouches) {
    Board board;
    ASSERT_TRUE(board.place_ship(1, 5, 5, H));
    EXPECT_FALSE(board.can_place_ship(4, 1, 4, H)); // last square (4, 4) is diagonal to (5, 5)
    EXPECT_TRUE(board.can_place_ship(4, 0, 3, H));  // one row of water between
}

// A walk over flat indices that stepped by one would treat (0, 4), index 40, as a neighbour of
// index 39; the check must stay within rows.
TEST(BoardNoTouchTest, NeighboursDoNotWrapAcrossRowsOrEdges) {
    Board board;
    ASSERT_TRUE(board.place_ship(1, 9, 3, H)); // square 39: flat index 40 - 1
    EXPECT_TRUE(board.can_place_ship(1, 0, 4, H));
    EXPECT_TRUE(board.can_place_ship(1, 0, 2, H));
    // From (0, 0), a step below zero must not wrap around to the far corners or edges.
    ASSERT_TRUE(board.place_ship(1, 0, 0, H));
    EXPECT_TRUE(board.can_place_ship(1, 9, 9, H));
    EXPECT_TRUE(board.can_place_ship(1, 0, 9, H));
    EXPECT_TRUE(board.can_place_ship(1, 9, 0, H));
}

// Once (2, 2) is Hit, its diagonal (3, 3) takes a ship again, and so does (7, 7) beside the Miss
// at (6, 6). The test shows that fired-at squares make no contact, yet still refuse a ship on
// themselves.
TEST(BoardNoTouchTest, FiredAtSquaresBlockOverlapButNotContact) {
    Board board;
    ASSERT_TRUE(board.place_ship(1, 2, 2, H));
    ASSERT_TRUE(board.receive_shot(2, 2)); // the ship's square is Hit now
    ASSERT_TRUE(board.receive_shot(6, 6)); // water: Miss
    EXPECT_FALSE(board.can_place_ship(1, 2, 2, H));
    EXPECT_FALSE(board.can_place_ship(1, 6, 6, H));
    EXPECT_TRUE(board.can_place_ship(1, 3, 3, H));
    EXPECT_TRUE(board.can_place_ship(1, 7, 7, H));
}

// Without the no-touch rule only overlap is refused: a vertical ship from (3, 1) to (3, 2) crosses
// the ship on row 2.
TEST(BoardTouchingAllowedTest, ShipsMayTouchButNeverOverlap) {
    Board board(false);
    ASSERT_TRUE(board.place_ship(3, 2, 2, H));
    EXPECT_TRUE(board.can_place_ship(3, 2, 3, H));  // side by side
    EXPECT_TRUE(board.can_place_ship(1, 5, 3, H));  // diagonal
    EXPECT_FALSE(board.can_place_ship(2, 3, 1, V)); // crosses (3, 2)
    EXPECT_TRUE(board.place_ship(3, 2, 3, H));
}

// Ships are numbered 0, 1, 2 in order of placement and their squares hold that number.
// ship_placements keeps the arguments in the same order.
TEST(BoardTest, PlaceShipNumbersShipsAndFillsTheirSquares) {
    Board board;
    EXPECT_EQ(board.place_ship(2, 0, 0, V), 0U);
    EXPECT_EQ(board.place_ship(3, 5, 5, H), 1U);
    EXPECT_EQ(board.place_ship(1, 9, 0, H), 2U);
    EXPECT_EQ(board.cell(0, 0), Cell::occupied(0));
    EXPECT_EQ(board.cell(0, 1), Cell::occupied(0));
    EXPECT_EQ(board.cell(7, 5), Cell::occupied(1));
    // (8, 5) lies one past the size-3 ship's last square at (7, 5).
    EXPECT_EQ(board.cell(8, 5), Cell::empty());
    // 2 + 3 + 1 = 6 occupied squares.
    EXPECT_EQ(count_cells(board, Cell::Kind::Occupied), 6U);
    ASSERT_EQ(board.ships().size(), 3U);
    EXPECT_EQ(board.ships()[1], (Ship{1, 3, 5, 5, 0, H}));
    EXPECT_EQ(board.ship_placements(),
              (std::vector<ShipPlacement>{{2, 0, 0, V}, {3, 5, 5, H}, {1, 9, 0, H}}));
    EXPECT_FALSE(board.all_ships_sunk());

    const Board before = board;
    // (5, 4) to (6, 4) lies directly above ship 1 on row 5, so the no-touch rule refuses it.
    const auto refused = board.place_ship(2, 5, 4, H); // touches ship 1
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, RuleError::Kind::InvalidPlacement);
    EXPECT_EQ(board, before);
    EXPECT_EQ(board.place_ship(1, 2, 9, H), 3U); // a refusal does not use up an index
}

// Fixture: ship 0 of size 1 at (0, 0), and ship 1 of size 3 running down from (4, 4) to (4, 6).
class BoardShotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(board_.place_ship(1, 0, 0, H));
        ASSERT_TRUE(board_.place_ship(3, 4, 4, V));
    }

    /// A refused shot names its reason and leaves every square and every ship as it was.
    void expect_refused(std::uint64_t x, std::uint64_t y, std::string_view text) {
        SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
        const Board before = board_;
        const auto shot = board_.receive_shot(x, y);
        ASSERT_FALSE(shot);
        EXPECT_EQ(shot.error().message(), text);
        EXPECT_EQ(board_, before);
    }

    Board board_;
};

// The AlreadyShot refusal text, shared by the repeat-shot tests.
constexpr std::string_view ALREADY_SHOT = "Ya se ha disparado a esta casilla";

TEST_F(BoardShotTest, WaterBecomesMissAndCannotBeShotTwice) {
    EXPECT_EQ(board_.receive_shot(9, 9), ShotResult::miss());
    EXPECT_EQ(board_.cell(9, 9), Cell::miss());
    expect_refused(9, 9, ALREADY_SHOT);
}

TEST_F(BoardShotTest, ShotsOutsideTheBoardAreRefused) {
    // (MAX, 3) checks that a huge x is refused rather than turned into some square by index
    // arithmetic.
    for (const auto& [x, y] : {std::pair<std::uint64_t, std::uint64_t>{10, 0}, {0, 10}, {MAX, 3}}) {
        expect_refused(x, y, "Coordenadas fuera del tablero");
    }
}

// A ship reports Hit until its last square is struck, then reports sunk with its size: 3 for ship
// 1 and 1 for ship 0. all_ships_sunk turns true only after both are sunk.
TEST_F(BoardShotTest, SinkingIsReportedOnceByTheLastHit) {
    EXPECT_EQ(board_.receive_shot(4, 5), ShotResult::hit());
    EXPECT_EQ(board_.cell(4, 5), Cell::hit());
    expect_refused(4, 5, ALREADY_SHOT); // and it did not count as a second hit
    EXPECT_EQ(board_.receive_shot(4, 4), ShotResult::hit());
    EXPECT_EQ(board_.ships()[1].hits, 2U);
    EXPECT_EQ(board_.receive_shot(4, 6), ShotResult::sunk(3));
    EXPECT_EQ(board_.ships()[1].hits, 3U);
    EXPECT_FALSE(board_.all_ships_sunk());
    EXPECT_EQ(board_.receive_shot(0, 0), ShotResult::sunk(1));
    EXPECT_TRUE(board_.all_ships_sunk());
    // All 4 fleet squares are now Hit, and none is left Occupied.
    EXPECT_EQ(count_cells(board_, Cell::Kind::Hit), 4U);
    EXPECT_EQ(count_cells(board_, Cell::Kind::Occupied), 0U);
}

} // namespace
} // namespace shared::game
