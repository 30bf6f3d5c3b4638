/*
 * Runs the waiting room after a match is found. On entry it builds the screen from `OnlineData`:
 * the opponent's name or a fallback, a placeholder readiness line, and a column with two buttons.
 * While in `OnlineWaitingReady`, one system turns presses into `ReadyUp` or `LeaveMatch` messages
 * and the other rewrites the readiness line whenever `OnlineData` changes. Setting `you_ready`
 * locally writes through the same resource, so the readiness line picks up the player's own flag
 * without any reply from the server.
 */
#include "ui/online_waiting.hpp"

#include "ui/common.hpp"

#include <engine/app/app.hpp>
#include <engine/ui/node.hpp>
#include <shared/protocol/client_message.hpp>

#include <string>

namespace client::ui::online_waiting {

namespace eui = engine::ui;
using engine::ecs::ChildBuilder;

namespace {

const char* readiness_word(bool ready) {
    return ready ? "Listo" : "No listo";
}

// Example: `you_ready` true and `opponent_ready` false give "Tu: Listo | Oponente: No listo".
std::string status_text(const game_state::OnlineData& online) {
    return std::string("Tu: ") + readiness_word(online.you_ready) +
           " | Oponente: " + readiness_word(online.opponent_ready);
}

void spawn_buttons(ChildBuilder& column) {
    spawn_button(column, "Estoy Listo!", ReadyButton{});
    // Unlike the ready button, which takes `spawn_button`'s defaults, the leave button gets an
    // explicit 300 x 60 node with 20 px above it and a red background.
    spawn_labelled_button(column, button_node(300, 60, eui::Edges::only_top(20)), palette::RED,
                          "Abandonar", 24, LeaveButton{});
}

} // namespace

void setup_waiting_ready(engine::ecs::Commands commands,
                         engine::ecs::Res<game_state::OnlineData> online) {
    // The name comes from the server as it is: however long or odd, it is one line of text
    // of its own, and the buttons keep their size and place whatever its width.
    std::string opponent = "Oponente: " + online->opponent_nickname.value_or("Oponente");
    const engine::ecs::Entity root = spawn_screen_root(commands);
    // The name string is moved into the text inside this callback, which captures by reference.
    commands.entity(root).with_children([&](ChildBuilder& screen) {
        spawn_title(screen, "Partida Encontrada!");
        screen.spawn(eui::Text{std::move(opponent), 24, palette::TEXT_WHITE},
                     eui::Node{.margin = eui::Edges::only_bottom(20)}, OpponentNameText{});
        // Replaced by both flags in the first frame, before anything is drawn.
        screen.spawn(
            eui::Text{"Esperando que ambos jugadores esten listos...", 18, palette::HINT_GREY},
            eui::Node{.margin = eui::Edges::only_bottom(30)}, ReadyStatusText{});
        screen
            .spawn(eui::Node{.flex_direction = eui::FlexDirection::Column,
                             .align_items = eui::AlignItems::Center})
            .with_children(spawn_buttons);
    });
}

void handle_ready_buttons(engine::ecs::ResMut<game_state::OnlineData> online,
                          engine::app::NextState<AppState> next_state,
                          engine::ecs::OptRes<net::NetworkSender> sender,
                          ChangedButtons<ReadyButton> ready, ChangedButtons<LeaveButton> leave) {
    // A press while already ready does nothing, so each declaration sends at most one `ReadyUp`.
    if (was_pressed(ready) && !online->you_ready) {
        if (sender) {
            sender->send_message(shared::protocol::ReadyUp{});
        }
        // Set even when nothing could be sent: the player has declared it.
        online.write().you_ready = true;
    }
    // Checked separately from the ready press, so if both buttons change in one frame, `ReadyUp`
    // goes out before `LeaveMatch`. Without a sender the state still changes.
    if (was_pressed(leave)) {
        if (sender) {
            sender->send_message(shared::protocol::LeaveMatch{});
        }
        next_state.set(AppState::OnlineMenu);
    }
}

void update_ready_status(
    engine::ecs::Res<game_state::OnlineData> online,
    engine::ecs::Query<eui::Text, engine::ecs::With<ReadyStatusText>> status_lines) {
    if (!online.is_changed()) {
        return;
    }
    set_texts(status_lines, status_text(*online));
}

void OnlineWaitingPlugin::build(engine::app::App& app) const {
    app.add_systems(engine::app::OnEnter{AppState::OnlineWaitingReady}, setup_waiting_ready);
    app.add_systems(engine::app::Update, engine::app::in_state(AppState::OnlineWaitingReady),
                    handle_ready_buttons, update_ready_status);
}

} // namespace client::ui::online_waiting
