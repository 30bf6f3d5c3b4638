#include "net/connection.hpp"

#include <engine/app/app.hpp>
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
    app.add_systems(engine::app::Update, handle_disconnect_event);
}

} // namespace client::net
