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

bool EnemyView::is_shot(std::uint64_t x, std::uint64_t y) const {
    return x < BOARD_SIZE && y < BOARD_SIZE && cells[y * BOARD_SIZE + x] != EnemyCell::Unknown;
}

void GameStatePlugin::build(engine::app::App& app) const {
    app.init_resource<GameConfig>().init_resource<GameMode>().init_resource<OnlineData>();
}

} // namespace client::game_state
