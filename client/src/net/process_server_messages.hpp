#pragma once

#include "game_state.hpp"
#include "net/connection.hpp"
#include "states.hpp"

#include <engine/app/state.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/res.hpp>
#include <engine/time/frame_requests.hpp>
#include <engine/time/time.hpp>

namespace client::net {

/// Every frame in every state: applies the server's messages that were waiting when it started,
/// at most 256 of them, in arrival order, to the online data and the match, and moves between
/// the screens as the server says; messages that arrive meanwhile wait for the next frame, and
/// when some that waited are left, it asks for that frame at once. `MatchState` (on the start of
/// a game) and `GameResult` (on its end) are inserted at the end of the frame. A server text
/// shows at most 200 characters of its debug text in a log line, the count of the rest after.
///
/// Once the network side is gone and its last messages are applied, it clears the connection
/// as a request to disconnect would, at the end of the frame: the two channel ends go and
/// `ConnectionState` is replaced by one not connected. It sets `ConnectionNotice::lost` unless
/// the result screen is shown or the run's last request asks for it, since a server may close
/// once a match has ended. Unless that last request is the result screen, a run that asked for
/// a screen, or an online screen being shown, gives way to the online menu: no other screen
/// goes on without the connection.
void process_server_messages(engine::ecs::OptRes<NetworkReceiver> receiver,
                             engine::ecs::OptRes<NetworkSender> sender,
                             engine::ecs::ResMut<game_state::OnlineData> online,
                             engine::ecs::OptRes<game_state::PlacementState> placement,
                             engine::ecs::OptResMut<game_state::MatchState> match,
                             engine::app::State<AppState> state,
                             engine::app::NextState<AppState> next_state,
                             engine::ecs::ResMut<ConnectionNotice> notice,
                             engine::ecs::Res<engine::time::Time> time,
                             engine::time::FrameRequests frames, engine::ecs::Commands commands);

} // namespace client::net
