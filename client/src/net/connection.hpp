#pragma once

#include <engine/ecs/event.hpp>
#include <engine/ecs/res.hpp>

#include <string>

namespace engine::app {
class App;
} // namespace engine::app

namespace client::net {

/// Whether a connection has been started. Set when a request to connect is accepted, before any
/// socket exists, and cleared only by a request to disconnect: it does not say that the
/// connection is open.
struct ConnectionState {
    bool connected = false;
    friend constexpr bool operator==(const ConnectionState&, const ConnectionState&) = default;
};

/// Request to open the connection to the game server at `url`, used unchanged.
struct ConnectEvent {
    std::string url;
};

/// Request to drop the connection; after a local match there is none, and nothing happens.
struct DisconnectEvent {};

/// Every frame in every state: consumes the requests to disconnect. Each one clears `connected`,
/// so that the next request to connect is accepted.
void handle_disconnect_event(engine::ecs::EventReader<DisconnectEvent> requests,
                             engine::ecs::ResMut<ConnectionState> connection);

/// The network client: `ConnectionState`, the two connection events and the systems that run in
/// every state.
struct NetworkPlugin {
    void build(engine::app::App& app) const;
};

} // namespace client::net
