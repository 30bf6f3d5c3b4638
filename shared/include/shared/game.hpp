#pragma once

#include <shared/random.hpp>

#include <tl/expected.hpp>

#include <array>
#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shared::game {

/// The width and the height of a board.
inline constexpr std::uint64_t BOARD_SIZE = 10;

/// Which way a ship runs from its first square.
enum class Orientation : std::uint8_t {
    Horizontal = 0, ///< towards larger x
    Vertical = 1,   ///< towards larger y
};

/// The outcome of one shot.
struct ShotResult {
    enum class Kind : std::uint8_t { Miss = 0, Hit = 1, Sunk = 2 };
    Kind kind = Kind::Miss;
    /// The size of the ship that the shot sank; 0 unless `kind` is `Sunk`.
    std::uint64_t sunk_size = 0;

    [[nodiscard]] static constexpr ShotResult miss() { return {Kind::Miss, 0}; }
    [[nodiscard]] static constexpr ShotResult hit() { return {Kind::Hit, 0}; }
    [[nodiscard]] static constexpr ShotResult sunk(std::uint64_t size) {
        return {Kind::Sunk, size};
    }
    friend constexpr bool operator==(const ShotResult&, const ShotResult&) = default;
};

/// "Miss", "Hit" or "Sunk(3)": the form in which log lines show a shot result.
[[nodiscard]] inline std::string debug_text(const ShotResult& result) {
    switch (result.kind) {
    case ShotResult::Kind::Miss:
        return "Miss";
    case ShotResult::Kind::Hit:
        return "Hit";
    case ShotResult::Kind::Sunk:
        return "Sunk(" + std::to_string(result.sunk_size) + ")";
    }
    return {};
}

/// One placed ship as the server receives it.
struct ShipPlacement {
    std::uint64_t size = 0;
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    Orientation orientation = Orientation::Horizontal;
    friend constexpr bool operator==(const ShipPlacement&, const ShipPlacement&) = default;
};

/// One entry of the fleet table: how many ships of one size a fleet has.
struct FleetEntry {
    std::uint64_t size = 0;
    std::uint64_t count = 0;
};

/// The fleet, largest ships first: ten ships covering twenty squares.
inline constexpr std::array<FleetEntry, 4> FLEET{{{4, 1}, {3, 2}, {2, 3}, {1, 4}}};

/// The fleet table expanded in table order: 4, 3, 3, 2, 2, 2, 1, 1, 1, 1.
[[nodiscard]] std::vector<std::uint64_t> fleet_sizes();

/// A square of a board: column x (growing right) and row y (growing down).
struct Coord {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    friend constexpr bool operator==(const Coord&, const Coord&) = default;
};

/// The content of one square.
struct Cell {
    enum class Kind : std::uint8_t { Empty = 0, Occupied = 1, Miss = 2, Hit = 3 };
    Kind kind = Kind::Empty;
    /// The index of the ship in the board's list; meaningful only when `kind` is `Occupied`.
    std::uint64_t ship = 0;

    [[nodiscard]] static constexpr Cell empty() { return {Kind::Empty, 0}; }
    [[nodiscard]] static constexpr Cell occupied(std::uint64_t ship) {
        return {Kind::Occupied, ship};
    }
    [[nodiscard]] static constexpr Cell miss() { return {Kind::Miss, 0}; }
    [[nodiscard]] static constexpr Cell hit() { return {Kind::Hit, 0}; }
    friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

/// One placed ship.
struct Ship {
    std::uint64_t id = 0;
    std::uint64_t size = 0;
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::uint64_t hits = 0;
    Orientation orientation = Orientation::Horizontal;

    /// The ship's `size` squares from its first one, in order along its orientation.
    [[nodiscard]] std::vector<Coord> occupied_cells() const;
    /// Whether every square of the ship has been hit.
    [[nodiscard]] constexpr bool is_sunk() const { return hits >= size; }
    friend constexpr bool operator==(const Ship&, const Ship&) = default;
};

/// Why the rules refused an operation; `message()` is its fixed text.
struct RuleError {
    enum class Kind : std::uint8_t {
        InvalidPlacement,
        OutOfBoard,
        AlreadyShot,
        RandomFleetFailed,
    };
    Kind kind = Kind::InvalidPlacement;

    /// The Spanish text shown for this refusal.
    [[nodiscard]] constexpr std::string_view message() const {
        switch (kind) {
        case Kind::InvalidPlacement:
            return "Posicion invalida para el barco";
        case Kind::OutOfBoard:
            return "Coordenadas fuera del tablero";
        case Kind::AlreadyShot:
            return "Ya se ha disparado a esta casilla";
        case Kind::RandomFleetFailed:
            return "No se pudo colocar la flota aleatoriamente";
        }
        return {};
    }
    friend constexpr bool operator==(const RuleError&, const RuleError&) = default;
};

/// One player's board: 10 x 10 squares, the ships placed on it and the no-touch rule.
class Board {
public:
    /// How many attempts the random placement makes for one ship before it gives up.
    static constexpr std::uint64_t RANDOM_ATTEMPTS_PER_SHIP = 1001;

    /// An empty board on which ships may not touch.
    Board() = default;
    /// An empty board; with `no_touch` false ships may touch but never overlap.
    explicit Board(bool no_touch) : no_touch_(no_touch) {}

    /// Whether a ship of `size` squares from (x, y) in `orientation` fits on the board now.
    [[nodiscard]] bool can_place_ship(std::uint64_t size, std::uint64_t x, std::uint64_t y,
                                      Orientation orientation) const;
    /// Places a ship and returns its index, or refuses it and changes nothing.
    tl::expected<std::uint64_t, RuleError> place_ship(std::uint64_t size, std::uint64_t x,
                                                      std::uint64_t y, Orientation orientation);
    /// Resolves a shot at (x, y), or refuses it and changes nothing.
    tl::expected<ShotResult, RuleError> receive_shot(std::uint64_t x, std::uint64_t y);
    /// Whether every ship is sunk; true for a board without ships.
    [[nodiscard]] bool all_ships_sunk() const;
    /// The placements of the ships, in placement order, as the server receives them.
    [[nodiscard]] std::vector<ShipPlacement> ship_placements() const;
    /// Replaces the fleet by the whole `FLEET` at random; on failure the board is left cleared.
    tl::expected<void, RuleError>
    place_fleet_randomly(random::RandomSource& source = random::thread_source());

    /// The content of square (x, y), which must lie on the board.
    [[nodiscard]] Cell cell(std::uint64_t x, std::uint64_t y) const {
        assert(x < BOARD_SIZE && y < BOARD_SIZE && "square outside the board");
        return cells_[y * BOARD_SIZE + x];
    }
    /// Every square, row by row: square (x, y) is element y * 10 + x.
    [[nodiscard]] const std::array<Cell, BOARD_SIZE * BOARD_SIZE>& cells() const { return cells_; }
    /// The ships in placement order; a ship's `id` is its index here.
    [[nodiscard]] const std::vector<Ship>& ships() const { return ships_; }
    /// Whether ships on this board may not touch, not even diagonally.
    [[nodiscard]] bool no_touch() const { return no_touch_; }

    friend bool operator==(const Board&, const Board&) = default;

private:
    void clear();
    [[nodiscard]] bool touches_other_ship(std::uint64_t size, std::uint64_t x, std::uint64_t y,
                                          Orientation orientation) const;

    std::array<Cell, BOARD_SIZE * BOARD_SIZE> cells_{};
    std::vector<Ship> ships_;
    bool no_touch_ = true;
};

} // namespace shared::game
