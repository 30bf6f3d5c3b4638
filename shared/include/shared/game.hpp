#pragma once

#include <cstdint>
#include <string>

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
    [[nodiscard]] static constexpr ShotResult sunk(std::uint64_t size) { return {Kind::Sunk, size}; }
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

} // namespace shared::game
