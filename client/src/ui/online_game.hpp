#pragma once

#include "game_state.hpp"
#include "net/connection.hpp"
#include "states.hpp"
#include "ui/board_renderer.hpp"

#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/ui/components.hpp>

namespace engine::app {
class App;
} // namespace engine::app

namespace client::ui::online_game {

/// The line that names the opponent: "VS {nickname}".
struct OpponentInfo {};
/// The line that says whose turn it is.
struct TurnIndicator {};

/// The enemy cells whose interaction changed since the system last ran.
using ChangedEnemyCells =
    engine::ecs::Query<const engine::ui::Interaction, const board_renderer::EnemyBoardCell,
                       engine::ecs::Changed<engine::ui::Interaction>>;

/// Builds the match screen from the match the server started: the opponent's name, the turn line
/// and both boards. Without a match it logs the fault and builds nothing.
void setup_online_game(engine::ecs::Commands commands,
                       engine::ecs::OptRes<game_state::MatchState> match,
                       engine::ecs::Res<game_state::OnlineData> online);

/// In the player's turn, each press on an enemy square not yet fired at sends one `Fire`. The
/// server answers with the result and the turn; nothing is marked here.
void handle_online_shot(engine::ecs::OptRes<game_state::MatchState> match,
                        engine::ecs::OptRes<net::NetworkSender> sender, ChangedEnemyCells cells);

/// Rewrites the turn line whenever the match changed.
void update_online_turn_indicator(
    engine::ecs::OptRes<game_state::MatchState> match,
    engine::ecs::Query<engine::ui::Text, engine::ecs::With<TurnIndicator>> lines);

/// Drops the match.
void cleanup_online_game(engine::ecs::Commands commands);

/// The online match screen. It has no way out of its own: the server's messages lead on.
struct OnlineGamePlugin {
    void build(engine::app::App& app) const;
};

} // namespace client::ui::online_game
