#include "net/connection.hpp"

#include <engine/app/app.hpp>

namespace client::net {

void handle_disconnect_event(engine::ecs::EventReader<DisconnectEvent> requests,
                             engine::ecs::ResMut<ConnectionState> connection) {
    if (requests.read().empty()) {
        return;
    }
    // One write per frame, however many requests came in: the outcome is the same.
    connection.write().connected = false;
}

void NetworkPlugin::build(engine::app::App& app) const {
    app.init_resource<ConnectionState>();
    app.add_event<ConnectEvent>();
    app.add_event<DisconnectEvent>();
    app.add_systems(engine::app::Update, handle_disconnect_event);
}

} // namespace client::net
