#pragma once

#include "game_state.hpp"
#include "net/connection.hpp"
#include "states.hpp"

#include <engine/app/state.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/res.hpp>

namespace client::net {

/// Every frame in every state: applies the server's messages that were waiting when it started,
/// in arrival order, to the online data and the match, and moves between the screens as the
/// server says; messages that arrive meanwhile wait for the next frame. `MatchState` (on the
/// start of a game) and `GameResult` (on its end) are inserted at the end of the frame.
///
/// Once the network side is gone and its last messages are applied, it clears the connection
/// as a request to disconnect would, at the end of the frame: the two channel ends go and
/// `ConnectionState` is replaced by one not connected. It sets `ConnectionNotice::lost` and,
/// unless a message asked for a screen, leaves an online screen for the online menu.
void process_server_messages(engine::ecs::OptRes<NetworkReceiver> receiver,
                             engine::ecs::OptRes<NetworkSender> sender,
                             engine::ecs::ResMut<game_state::OnlineData> online,
                             engine::ecs::OptRes<game_state::PlacementState> placement,
                             engine::ecs::OptResMut<game_state::MatchState> match,
                             engine::app::State<AppState> state,
                             engine::app::NextState<AppState> next_state,
                             engine::ecs::ResMut<ConnectionNotice> notice,
                             engine::ecs::Commands commands);

} // namespace client::net
