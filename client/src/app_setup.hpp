#pragma once

#include <engine/ecs/commands.hpp>

namespace engine::app {
class App;
} // namespace engine::app

namespace client {

/// Start-up system: the 2D camera, which belongs to no screen and lives for the whole run.
void setup_camera(engine::ecs::Commands commands);

/// Everything the program registers on its app: `AppState` from the main menu, the plugins in
/// their order and the camera. The screen tests build the same app over the headless backend.
void build_client_app(engine::app::App& app);

} // namespace client
