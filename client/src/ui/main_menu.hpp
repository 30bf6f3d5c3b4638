#pragma once

#include "game_state.hpp"
#include "states.hpp"

#include <engine/app/app_exit.hpp>
#include <engine/app/state.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/event.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/ui/components.hpp>

namespace engine::app {
class App;
} // namespace engine::app

namespace client::ui::main_menu {

struct PlayLocalButton {};
struct PlayOnlineButton {};
struct ExitButton {};

template <class Marker>
using ChangedButtons =
    engine::ecs::Query<const engine::ui::Interaction, engine::ecs::Changed<engine::ui::Interaction>,
                       engine::ecs::With<Marker>>;

/// Builds the menu: title, the two play buttons, "Salir" and the version in the corner.
void setup_main_menu(engine::ecs::Commands commands);

/// Acts once on each press: a mode and its screen, or the end of the program.
void handle_menu_buttons(engine::app::NextState<AppState> next_state,
                         engine::ecs::ResMut<game_state::GameMode> mode,
                         engine::ecs::EventWriter<engine::app::AppExit> exit,
                         ChangedButtons<PlayLocalButton> local,
                         ChangedButtons<PlayOnlineButton> online, ChangedButtons<ExitButton> quit);

struct MainMenuPlugin {
    void build(engine::app::App& app) const;
};

} // namespace client::ui::main_menu
