#include "net/connection.hpp"

#include "net/network_thread.hpp"
#include "net/process_server_messages.hpp"

#include <engine/app/app.hpp>
#include <engine/app/wake.hpp>
#include <engine/log/logger.hpp>

#include <utility>

namespace client::net {

void NetworkSender::send_message(shared::protocol::ClientMessage message) const {
    if (!channel.send(std::move(message))) {
        engine::log::logger("client::net")->error("Error enviando mensaje: {}", SendError::TEXT);
    }
}

void NetworkSender::send_hello(std::string nickname) const {
    send_message(shared::protocol::Hello{.nickname = std::move(nickname),
                                         .client_version = std::string(CLIENT_VERSION)});
}

void handle_connect_event(engine::ecs::EventReader<ConnectEvent> requests,
                          engine::ecs::ResMut<ConnectionState> connection,
                          engine::ecs::OptRes<NetworkConnector> connector,
                          engine::ecs::Commands commands) {
    for (const ConnectEvent& request : requests.read()) {
        if (connection->connected) {
            continue; // one connection at a time, until a disconnect
        }
        auto [sender, outgoing] = make_channel<shared::protocol::ClientMessage>();
        // Each message from the server, and the end of the connection, wakes the main loop.
        auto [incoming, receiver] =
            make_channel<shared::protocol::ServerMessage>(engine::app::wake_main_loop);
        if (connector && connector->start) {
            connector->start(ConnectionEnds{request.url, std::move(incoming), std::move(outgoing)});
        }
        commands.insert_resource(NetworkSender{std::move(sender)});
        commands.insert_resource(NetworkReceiver{std::move(receiver)});
        connection.write().connected = true;
    }
}

void handle_disconnect_event(engine::ecs::EventReader<DisconnectEvent> requests,
                             engine::ecs::ResMut<ConnectionState> connection,
                             engine::ecs::Commands commands) {
    if (requests.read().empty()) {
        return;
    }
    // One round per frame, however many requests came in: the outcome is the same. Dropping
    // the two ends is what tells the network thread to close.
    commands.remove_resource<NetworkSender>();
    commands.remove_resource<NetworkReceiver>();
    connection.write().connected = false;
}

void NetworkPlugin::build(engine::app::App& app) const {
    app.init_resource<ConnectionState>();
    app.init_resource<ConnectionNotice>();
    app.add_event<ConnectEvent>();
    app.add_event<DisconnectEvent>();
    if (!app.world().contains_resource<NetworkConnector>()) {
        app.insert_resource(make_network_connector());
    }
    app.add_systems(engine::app::Update, handle_connect_event, handle_disconnect_event,
                    process_server_messages);
}

} // namespace client::net
