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

namespace client::ui::online_queue {

/// Whether this visit's sign-in has gone out; inserted anew on every entry to the queue.
struct ConnectionAttempted {
    bool hello_sent = false;
    friend constexpr bool operator==(const ConnectionAttempted&,
                                     const ConnectionAttempted&) = default;
};

/// The status line: connecting, or the place in the queue.
struct QueueStatusText {};
/// "Cancelar".
struct CancelButton {};

/// Starts the visit with no sign-in sent and builds the screen.
void setup_online_queue(engine::ecs::Commands commands);

/// "Cancelar": leaves the queue without waiting for the server and returns to the online menu;
/// the connection stays.
void handle_queue_buttons(engine::app::NextState<AppState> next_state,
                          engine::ecs::OptRes<net::NetworkSender> sender,
                          ChangedButtons<CancelButton> cancel, engine::ecs::Commands commands);

/// Shows the place in the queue whenever what the client knows of the online game changed.
void update_queue_status(
    engine::ecs::Res<game_state::OnlineData> online,
    engine::ecs::Query<engine::ui::Text, engine::ecs::With<QueueStatusText>> status_lines);

/// Asks for a connection while none has been started and signs in once per visit, in the
/// first frame in which the sending end exists.
void try_connect(engine::ecs::OptResMut<ConnectionAttempted> attempted,
                 engine::ecs::Res<net::ConnectionState> connection,
                 engine::ecs::OptRes<net::NetworkSender> sender,
                 engine::ecs::Res<game_state::OnlineData> online,
                 engine::ecs::EventWriter<net::ConnectEvent> connect);

/// The queue screen.
struct OnlineQueuePlugin {
    void build(engine::app::App& app) const;
};

} // namespace client::ui::online_queue
