#pragma once

#include "game_state.hpp"
#include "net/connection.hpp"
#include "states.hpp"
#include "ui/common.hpp"

#include <engine/app/state.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/event.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/ui/components.hpp>

namespace engine::app {
class App;
} // namespace engine::app

namespace client::ui::game_result {

/// The "Volver al Menu" button.
struct MenuButton {};
/// The title line: "Victoria!", "Derrota" or "Fin de Partida".
struct ResultTitle {};
/// The line under the title with the stored message.
struct ResultMessage {};

/// Builds the screen from the result of the match, or a plain ending when there is none.
void setup_game_result(engine::ecs::Commands commands,
                       engine::ecs::OptRes<game_state::GameResult> result);

/// "Volver al Menu": drops any connection and goes back to the main menu.
void handle_result_buttons(engine::app::NextState<AppState> next_state,
                           engine::ecs::EventWriter<net::DisconnectEvent> disconnect,
                           ChangedButtons<MenuButton> buttons);

/// Removes the result, so that a later visit never shows an old one.
void cleanup_game_result(engine::ecs::Commands commands);

struct GameResultPlugin {
    void build(engine::app::App& app) const;
};

} // namespace client::ui::game_result
