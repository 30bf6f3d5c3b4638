#pragma once

#include "game_state.hpp"
#include "net/connection.hpp"
#include "states.hpp"
#include "ui/common.hpp"

#include <engine/app/state.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/ui/components.hpp>

namespace engine::app {
class App;
} // namespace engine::app

namespace client::ui::online_waiting {

/// The line naming the opponent, written once on entry.
struct OpponentNameText {};
/// The line with both players' readiness.
struct ReadyStatusText {};
/// "Estoy Listo!".
struct ReadyButton {};
/// "Abandonar".
struct LeaveButton {};

/// Builds the room: the opponent's name, the readiness line and the two buttons.
void setup_waiting_ready(engine::ecs::Commands commands,
                         engine::ecs::Res<game_state::OnlineData> online);

/// "Estoy Listo!" declares readiness once (again only after the server has cleared it);
/// "Abandonar" leaves the match and returns to the online menu, keeping the connection.
void handle_ready_buttons(engine::ecs::ResMut<game_state::OnlineData> online,
                          engine::app::NextState<AppState> next_state,
                          engine::ecs::OptRes<net::NetworkSender> sender,
                          ChangedButtons<ReadyButton> ready, ChangedButtons<LeaveButton> leave);

/// Shows both readiness flags whenever what the client knows of the online game changed.
void update_ready_status(
    engine::ecs::Res<game_state::OnlineData> online,
    engine::ecs::Query<engine::ui::Text, engine::ecs::With<ReadyStatusText>> status_lines);

/// The waiting room.
struct OnlineWaitingPlugin {
    void build(engine::app::App& app) const;
};

} // namespace client::ui::online_waiting
