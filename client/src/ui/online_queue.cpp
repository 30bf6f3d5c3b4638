#include "ui/online_queue.hpp"

#include "net/server_url.hpp"
#include "ui/common.hpp"

#include <engine/app/app.hpp>
#include <engine/ui/node.hpp>
#include <shared/protocol/client_message.hpp>

#include <string>

namespace client::ui::online_queue {

namespace eui = engine::ui;
using engine::ecs::ChildBuilder;

namespace {

std::string status_text(const game_state::OnlineData& online) {
    return online.queue_position ? "Posicion en cola: " + std::to_string(*online.queue_position)
                                 : std::string("Conectando...");
}

} // namespace

void setup_online_queue(engine::ecs::Commands commands) {
    // Replaces what an earlier visit left, so that every visit signs in once.
    commands.insert_resource(ConnectionAttempted{});
    const engine::ecs::Entity root = spawn_screen_root(commands);
    commands.entity(root).with_children([](ChildBuilder& screen) {
        spawn_title(screen, "Buscando Partida");
        // Replaced by the status in the first frame, before anything is drawn.
        screen.spawn(eui::Text{"Buscando oponente...", 24, palette::TEXT_WHITE},
                     eui::Node{.margin = eui::Edges::only_bottom(20)}, QueueStatusText{});
        spawn_labelled_button(screen, button_node(200, 50, eui::Edges::only_top(30)), palette::RED,
                              "Cancelar", 20, CancelButton{});
    });
}

void handle_queue_buttons(engine::app::NextState<AppState> next_state,
                          engine::ecs::OptRes<net::NetworkSender> sender,
                          ChangedButtons<CancelButton> cancel, engine::ecs::Commands commands) {
    if (!was_pressed(cancel)) {
        return;
    }
    if (sender) {
        sender->send_message(shared::protocol::CancelQueue{});
    }
    commands.remove_resource<ConnectionAttempted>();
    next_state.set(AppState::OnlineMenu);
}

void update_queue_status(
    engine::ecs::Res<game_state::OnlineData> online,
    engine::ecs::Query<eui::Text, engine::ecs::With<QueueStatusText>> status_lines) {
    if (!online.is_changed()) {
        return;
    }
    set_texts(status_lines, status_text(*online));
}

void try_connect(engine::ecs::OptResMut<ConnectionAttempted> attempted,
                 engine::ecs::Res<net::ConnectionState> connection,
                 engine::ecs::OptRes<net::NetworkSender> sender,
                 engine::ecs::Res<game_state::OnlineData> online,
                 engine::ecs::EventWriter<net::ConnectEvent> connect) {
    // Absent only once "Cancelar" has ended the visit.
    if (!attempted || attempted->hello_sent) {
        return;
    }
    if (!connection->connected) {
        connect.send(net::ConnectEvent{net::resolve_server_url()});
    }
    // The sending end appears at the end of the frame in which the request is accepted, which
    // may be this one or the next: until then the sign-in waits.
    if (sender) {
        sender->send_hello(std::string(online->sign_in_name()));
        attempted.write().hello_sent = true;
    }
}

void OnlineQueuePlugin::build(engine::app::App& app) const {
    app.add_systems(engine::app::OnEnter{AppState::OnlineQueue}, setup_online_queue);
    app.add_systems(engine::app::Update, engine::app::in_state(AppState::OnlineQueue),
                    handle_queue_buttons, update_queue_status, try_connect);
}

} // namespace client::ui::online_queue
