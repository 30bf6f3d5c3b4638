#include <shared/game.hpp>

namespace shared::game {
namespace {

constexpr std::uint64_t index_of(std::uint64_t x, std::uint64_t y) {
    return y * BOARD_SIZE + x;
}

/// Square i of a ship, counted from its first square along its orientation.
constexpr Coord square_of(std::uint64_t x, std::uint64_t y, Orientation orientation,
                          std::uint64_t i) {
    return orientation == Orientation::Horizontal ? Coord{x + i, y} : Coord{x, y + i};
}

/// Whether every square lies on the board; written so that no sum can wrap around.
constexpr bool lies_on_board(std::uint64_t size, std::uint64_t x, std::uint64_t y,
                             Orientation orientation) {
    // A ship of no squares could never be hit and would count as sunk from the start.
    if (size == 0 || x >= BOARD_SIZE || y >= BOARD_SIZE) {
        return false;
    }
    const std::uint64_t start = orientation == Orientation::Horizontal ? x : y;
    return size <= BOARD_SIZE - start;
}

/// Whether (nx, ny) is one of the squares of the ship being tested.
constexpr bool is_own_square(std::uint64_t nx, std::uint64_t ny, std::uint64_t size,
                             std::uint64_t x, std::uint64_t y, Orientation orientation) {
    if (orientation == Orientation::Horizontal) {
        return ny == y && nx >= x && nx < x + size;
    }
    return nx == x && ny >= y && ny < y + size;
}

} // namespace

std::vector<std::uint64_t> fleet_sizes() {
    std::vector<std::uint64_t> sizes;
    for (const auto& entry : FLEET) {
        sizes.insert(sizes.end(), entry.count, entry.size);
    }
    return sizes;
}

std::vector<Coord> Ship::occupied_cells() const {
    std::vector<Coord> squares;
    squares.reserve(size);
    for (std::uint64_t i = 0; i < size; ++i) {
        squares.push_back(square_of(x, y, orientation, i));
    }
    return squares;
}

bool Board::can_place_ship(std::uint64_t size, std::uint64_t x, std::uint64_t y,
                           Orientation orientation) const {
    if (!lies_on_board(size, x, y, orientation)) {
        return false;
    }
    for (std::uint64_t i = 0; i < size; ++i) {
        const Coord square = square_of(x, y, orientation, i);
        // Fired-at squares block too: a ship never starts out hit.
        if (cells_[index_of(square.x, square.y)].kind != Cell::Kind::Empty) {
            return false;
        }
    }
    return !no_touch_ || !touches_other_ship(size, x, y, orientation);
}

bool Board::touches_other_ship(std::uint64_t size, std::uint64_t x, std::uint64_t y,
                               Orientation orientation) const {
    for (std::uint64_t i = 0; i < size; ++i) {
        const Coord square = square_of(x, y, orientation, i);
        // Unsigned wrap-around turns the column and row before 0 into huge values, which the
        // board test below then skips like any other square beyond the edge.
        for (std::uint64_t nx = square.x - 1; nx != square.x + 2; ++nx) {
            for (std::uint64_t ny = square.y - 1; ny != square.y + 2; ++ny) {
                if (nx >= BOARD_SIZE || ny >= BOARD_SIZE ||
                    is_own_square(nx, ny, size, x, y, orientation)) {
                    continue;
                }
                if (cells_[index_of(nx, ny)].kind == Cell::Kind::Occupied) {
                    return true;
                }
            }
        }
    }
    return false;
}

tl::expected<std::uint64_t, RuleError> Board::place_ship(std::uint64_t size, std::uint64_t x,
                                                         std::uint64_t y, Orientation orientation) {
    if (!can_place_ship(size, x, y, orientation)) {
        return tl::unexpected(RuleError{RuleError::Kind::InvalidPlacement});
    }
    const std::uint64_t id = ships_.size();
    for (std::uint64_t i = 0; i < size; ++i) {
        const Coord square = square_of(x, y, orientation, i);
        cells_[index_of(square.x, square.y)] = Cell::occupied(id);
    }
    ships_.push_back(Ship{id, size, x, y, 0, orientation});
    return id;
}

tl::expected<ShotResult, RuleError> Board::receive_shot(std::uint64_t x, std::uint64_t y) {
    if (x >= BOARD_SIZE || y >= BOARD_SIZE) {
        return tl::unexpected(RuleError{RuleError::Kind::OutOfBoard});
    }
    Cell& cell = cells_[index_of(x, y)];
    switch (cell.kind) {
    case Cell::Kind::Miss:
    case Cell::Kind::Hit:
        return tl::unexpected(RuleError{RuleError::Kind::AlreadyShot});
    case Cell::Kind::Empty:
        cell = Cell::miss();
        return ShotResult::miss();
    case Cell::Kind::Occupied:
        break;
    }
    Ship& ship = ships_[cell.ship];
    cell = Cell::hit();
    ++ship.hits;
    // Only the shot on the last intact square reports the sinking.
    return ship.is_sunk() ? ShotResult::sunk(ship.size) : ShotResult::hit();
}

bool Board::all_ships_sunk() const {
    for (const Ship& ship : ships_) {
        if (!ship.is_sunk()) {
            return false;
        }
    }
    return true;
}

std::vector<ShipPlacement> Board::ship_placements() const {
    std::vector<ShipPlacement> placements;
    placements.reserve(ships_.size());
    for (const Ship& ship : ships_) {
        placements.push_back(ShipPlacement{ship.size, ship.x, ship.y, ship.orientation});
    }
    return placements;
}

tl::expected<void, RuleError> Board::place_fleet_randomly(random::RandomSource& source) {
    clear();
    for (const auto& entry : FLEET) {
        for (std::uint64_t n = 0; n < entry.count; ++n) {
            bool placed = false;
            for (std::uint64_t attempt = 0; attempt < RANDOM_ATTEMPTS_PER_SHIP && !placed;
                 ++attempt) {
                // The order of the draws is fixed (x, y, then the coin) so that a scripted
                // source replays the same fleet.
                const std::uint64_t x = source.uniform_int(0, BOARD_SIZE - 1);
                const std::uint64_t y = source.uniform_int(0, BOARD_SIZE - 1);
                const Orientation orientation =
                    source.coin() ? Orientation::Horizontal : Orientation::Vertical;
                placed = place_ship(entry.size, x, y, orientation).has_value();
            }
            if (!placed) {
                // Ships already down are never moved: the whole placement gives up instead.
                clear();
                return tl::unexpected(RuleError{RuleError::Kind::RandomFleetFailed});
            }
        }
    }
    return {};
}

void Board::clear() {
    cells_.fill(Cell::empty());
    ships_.clear();
}

} // namespace shared::game
