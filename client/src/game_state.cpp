#include "game_state.hpp"

#include <engine/app/app.hpp>

#include <algorithm>
#include <functional>

namespace client::game_state {
namespace {

using shared::game::BOARD_SIZE;

constexpr EnemyCell enemy_cell_for(const shared::game::ShotResult& result) {
    switch (result.kind) {
    case shared::game::ShotResult::Kind::Miss:
        return EnemyCell::Miss;
    case shared::game::ShotResult::Kind::Hit:
        return EnemyCell::Hit;
    case shared::game::ShotResult::Kind::Sunk:
        return EnemyCell::Sunk;
    }
    return EnemyCell::Unknown;
}

/// A straight stretch of squares: `length` squares from `first`, to the right or downwards.
struct Stretch {
    shared::game::Coord first;
    std::uint64_t length = 0;
    bool horizontal = true;
};

/// (x, y) and the `Hit` squares joined to it on its row (`horizontal`) or on its column.
Stretch hit_stretch_through(const EnemyView& view, std::uint64_t x, std::uint64_t y,
                            bool horizontal) {
    const auto is_hit = [&](std::uint64_t along) {
        const std::uint64_t cx = horizontal ? along : x;
        const std::uint64_t cy = horizontal ? y : along;
        return view.cells[cy * BOARD_SIZE + cx] == EnemyCell::Hit;
    };
    std::uint64_t low = horizontal ? x : y;
    std::uint64_t high = low;
    while (low > 0 && is_hit(low - 1)) {
        --low;
    }
    while (high + 1 < BOARD_SIZE && is_hit(high + 1)) {
        ++high;
    }
    return Stretch{.first = horizontal ? shared::game::Coord{low, y} : shared::game::Coord{x, low},
                   .length = high - low + 1,
                   .horizontal = horizontal};
}

// The screens place the first element next, so the largest ship must lead.
std::vector<std::uint64_t> whole_fleet_largest_first() {
    std::vector<std::uint64_t> sizes = shared::game::fleet_sizes();
    std::sort(sizes.begin(), sizes.end(), std::greater<>{});
    return sizes;
}

} // namespace

PlacementState::PlacementState(bool no_touch)
    : board(no_touch), remaining(whole_fleet_largest_first()) {
    current_size = remaining.empty() ? 1 : remaining.front();
}

tl::expected<void, shared::game::RuleError>
PlacementState::place_fleet_randomly(shared::random::RandomSource& source) {
    auto placed = board.place_fleet_randomly(source);
    if (placed) {
        remaining.clear();
    } else {
        // The board is left empty, and an empty `remaining` is what lets a match start.
        remaining = whole_fleet_largest_first();
        current_size = remaining.front();
    }
    return placed;
}

void EnemyView::mark_shot(std::uint64_t x, std::uint64_t y,
                          const shared::game::ShotResult& result) {
    if (x >= BOARD_SIZE || y >= BOARD_SIZE) {
        return;
    }
    cells[y * BOARD_SIZE + x] = enemy_cell_for(result);
}

void EnemyView::mark_sunk_ship(std::span<const shared::game::Coord> squares) {
    for (const shared::game::Coord& square : squares) {
        if (square.x < BOARD_SIZE && square.y < BOARD_SIZE) {
            cells[square.y * BOARD_SIZE + square.x] = EnemyCell::Sunk;
        }
    }
}

void EnemyView::mark_sunk_through(std::uint64_t x, std::uint64_t y, std::uint64_t size) {
    // A square of a ship already known sunk stays so: a second report of it finds no run of
    // hits and would otherwise undo the ship for the counter.
    if (x >= BOARD_SIZE || y >= BOARD_SIZE || cells[y * BOARD_SIZE + x] == EnemyCell::Sunk) {
        return;
    }
    const Stretch row = hit_stretch_through(*this, x, y, true);
    const Stretch column = hit_stretch_through(*this, x, y, false);
    const bool on_row = row.length == size;
    const bool on_column = column.length == size;
    // A ship of 1 is the same single square along both lines; a longer one fitting both ways
    // cannot be told apart.
    const bool one_run = size == 1 ? on_row || on_column : on_row != on_column;
    if (!one_run) {
        cells[y * BOARD_SIZE + x] = EnemyCell::Hit;
        return;
    }
    const Stretch& ship = on_row ? row : column;
    for (std::uint64_t i = 0; i < ship.length; ++i) {
        const std::uint64_t cx = ship.first.x + (ship.horizontal ? i : 0);
        const std::uint64_t cy = ship.first.y + (ship.horizontal ? 0 : i);
        cells[cy * BOARD_SIZE + cx] = EnemyCell::Sunk;
    }
}

bool EnemyView::is_shot(std::uint64_t x, std::uint64_t y) const {
    return x < BOARD_SIZE && y < BOARD_SIZE && cells[y * BOARD_SIZE + x] != EnemyCell::Unknown;
}

void GameStatePlugin::build(engine::app::App& app) const {
    app.init_resource<GameConfig>().init_resource<GameMode>().init_resource<OnlineData>();
}

} // namespace client::game_state
