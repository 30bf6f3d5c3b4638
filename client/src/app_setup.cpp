/*
 * Builds the client app: it starts in the main menu state, adds the state, game-state and UI
 * plugins, and spawns one 2D camera at start-up.
 */
#include "app_setup.hpp"

#include "game_state.hpp"
#include "states.hpp"
#include "ui/mod.hpp"

#include <engine/app/app.hpp>
#include <engine/ui/components.hpp>

namespace client {

void setup_camera(engine::ecs::Commands commands) {
    commands.spawn(engine::ui::Camera2d{});
}

void build_client_app(engine::app::App& app) {
    app.init_state(AppState::MainMenu);
    app.add_plugins(StatePlugin{}, game_state::GameStatePlugin{}, ui::UiPlugin{});
    app.add_systems(engine::app::Startup, setup_camera);
}

} // namespace client
