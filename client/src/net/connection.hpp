#pragma once

#include "net/channel.hpp"

#include <engine/ecs/commands.hpp>
#include <engine/ecs/event.hpp>
#include <engine/ecs/res.hpp>
#include <shared/protocol/client_message.hpp>
#include <shared/protocol/server_message.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace engine::app {
class App;
} // namespace engine::app

namespace client::net {

/// The version the client announces when it signs in.
inline constexpr std::string_view CLIENT_VERSION = "1.0.0";

/// Whether a connection has been started. Set when a request to connect is accepted, before any
/// socket exists, and cleared by a request to disconnect or once the main loop has learnt that
/// the connection ended: it does not say that the connection is open.
struct ConnectionState {
    bool connected = false;
    friend constexpr bool operator==(const ConnectionState&, const ConnectionState&) = default;
};

/// Set when a connection ended without the player asking (the attempt failed, the server went
/// away); the online menu says so until the next search.
struct ConnectionNotice {
    bool lost = false;
    friend constexpr bool operator==(const ConnectionNotice&, const ConnectionNotice&) = default;
};

/// Request to open the connection to the game server at `url`, used unchanged.
struct ConnectEvent {
    std::string url;
};

/// Request to drop the connection; after a local match there is none, and nothing happens.
struct DisconnectEvent {};

/// The main loop's end of the channel to the server. Its presence means that a connection was
/// started; dropping it ends the connection.
struct NetworkSender {
    Sender<shared::protocol::ClientMessage> channel;

    /// Queues `message` for the server without waiting. When the network side is gone it logs
    /// "Error enviando mensaje: sending on a disconnected channel" and drops the message.
    void send_message(shared::protocol::ClientMessage message) const;
    /// Queues the sign-in `Hello` under `nickname`, announcing `CLIENT_VERSION`.
    void send_hello(std::string nickname) const;
};

/// The main loop's end of the channel from the server, drained once per frame.
struct NetworkReceiver {
    Receiver<shared::protocol::ServerMessage> channel;
};

/// The network side of one accepted connection: the URL and the channel ends that the main loop
/// does not hold.
struct ConnectionEnds {
    std::string url;
    /// Where the server's messages go, towards `NetworkReceiver`.
    Sender<shared::protocol::ServerMessage> incoming;
    /// Where the client's messages come from, out of `NetworkSender`.
    Receiver<shared::protocol::ClientMessage> outgoing;
};

/// Starts the network side of each accepted connection. `NetworkPlugin` installs the one that
/// runs a network thread; a test may put its own here before the first frame, to play the
/// server's side itself. Without one, an accepted connection ends at once.
struct NetworkConnector {
    std::function<void(ConnectionEnds)> start;
};

/// Every frame in every state: accepts a request to connect while no connection has been
/// started: the two channels, their far ends handed to the `NetworkConnector`, `NetworkSender`
/// and `NetworkReceiver` inserted at the end of the frame, and `connected` set at once so that
/// every later request waits for a disconnect.
void handle_connect_event(engine::ecs::EventReader<ConnectEvent> requests,
                          engine::ecs::ResMut<ConnectionState> connection,
                          engine::ecs::OptRes<NetworkConnector> connector,
                          engine::ecs::Commands commands);

/// Every frame in every state: consumes the requests to disconnect. Each one drops the channel
/// ends and clears `connected`, so that the next request to connect is accepted.
void handle_disconnect_event(engine::ecs::EventReader<DisconnectEvent> requests,
                             engine::ecs::ResMut<ConnectionState> connection,
                             engine::ecs::Commands commands);

/// The network client: `ConnectionState`, `ConnectionNotice`, the two connection events, a
/// `NetworkConnector` that gives each connection a network thread (unless one is already there)
/// and the systems that run in every state.
struct NetworkPlugin {
    void build(engine::app::App& app) const;
};

} // namespace client::net
