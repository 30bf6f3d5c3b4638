/*
 * Adds cleanup_ui as the exit system of each app state, so leaving any screen despawns every
 * StateUi root and everything under it.
 */
#include "states.hpp"

#include <engine/app/app.hpp>

namespace client {

void cleanup_ui(engine::ecs::Commands commands,
                engine::ecs::Query<engine::ecs::Entity, engine::ecs::With<StateUi>> roots) {
    for (const engine::ecs::Entity root : roots) {
        commands.entity(root).despawn_recursive();
    }
}

void StatePlugin::build(engine::app::App& app) const {
    for (const AppState state : ALL_APP_STATES) {
        app.add_systems(engine::app::OnExit{state}, cleanup_ui);
    }
}

} // namespace client
