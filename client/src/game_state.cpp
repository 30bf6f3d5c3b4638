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

} // namespace

PlacementState::PlacementState(bool no_touch)
    : board(no_touch), remaining(shared::game::fleet_sizes()) {
    // The screens place the first element next, so the largest ship must lead.
    std::sort(remaining.begin(), remaining.end(), std::greater<>{});
    current_size = remaining.empty() ? 1 : remaining.front();
}

void EnemyView::mark_shot(std::uint64_t x, std::uint64_t y,
                          const shared::game::ShotResult& result) {
    if (x >= BOARD_SIZE || y >= BOARD_SIZE) {
        return;
    }
    cells[y * BOARD_SIZE + x] = enemy_cell_for(result);
}

bool EnemyView::is_shot(std::uint64_t x, std::uint64_t y) const {
    return x < BOARD_SIZE && y < BOARD_SIZE && cells[y * BOARD_SIZE + x] != EnemyCell::Unknown;
}

void GameStatePlugin::build(engine::app::App& app) const {
    app.init_resource<GameConfig>().init_resource<GameMode>().init_resource<OnlineData>();
}

} // namespace client::game_state
