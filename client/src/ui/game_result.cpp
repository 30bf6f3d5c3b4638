/*
 * Shows the end-of-match screen and leads back to the main menu. On entering GameResult, setup
 * reads the optional GameResult resource for the title, its colour and the message. While in that
 * state, the menu button sends a disconnect event and asks for MainMenu. On leaving, the resource
 * is removed, so the screen is built only from whatever was inserted before this visit.
 */
#include "ui/game_result.hpp"

#include "ui/common.hpp"

#include <engine/app/app.hpp>

#include <string>

namespace client::ui::game_result {

namespace eui = engine::ui;

void setup_game_result(engine::ecs::Commands commands,
                       engine::ecs::OptRes<game_state::GameResult> result) {
    // The defaults stand when no result was stored. For example, entering GameResult with no
    // resource shows "Fin de Partida" in red, an empty message line and the button.
    std::string title = "Fin de Partida";
    eui::Color title_colour = palette::RED;
    std::string message;
    if (result) {
        // A stored result picks both the title and its colour from won: true gives a green
        // "Victoria!", and false gives a red "Derrota".
        title = result->won ? "Victoria!" : "Derrota";
        title_colour = result->won ? palette::GREEN : palette::RED;
        message = result->message;
    }

    // The root is spawned first; its id is then used to attach the title, the message and the
    // button column.
    const engine::ecs::Entity root = spawn_screen_root(commands);
    commands.entity(root).with_children([&](engine::ecs::ChildBuilder& screen) {
        screen.spawn(eui::Text{std::move(title), 64, title_colour},
                     eui::Node{.margin = eui::Edges::only_bottom(20)}, ResultTitle{});
        // Spawned even when empty, so the button keeps its place below it.
        screen.spawn(eui::Text{std::move(message), 24, palette::TEXT_WHITE},
                     eui::Node{.margin = eui::Edges::only_bottom(40)}, ResultMessage{});
        screen
            .spawn(eui::Node{.flex_direction = eui::FlexDirection::Column,
                             .align_items = eui::AlignItems::Center})
            .with_children([](engine::ecs::ChildBuilder& column) {
                spawn_button(column, "Volver al Menu", MenuButton{});
            });
    });
}

void handle_result_buttons(engine::app::NextState<AppState> next_state,
                           engine::ecs::EventWriter<net::DisconnectEvent> disconnect,
                           ChangedButtons<MenuButton> buttons) {
    // was_pressed only reports a press that began in this frame, so holding the button sends one
    // disconnect and one state change.
    if (was_pressed(buttons)) {
        // After a local match too: a connection left open by the online screens ends here.
        disconnect.send(net::DisconnectEvent{});
        next_state.set(AppState::MainMenu);
    }
}

void cleanup_game_result(engine::ecs::Commands commands) {
    commands.remove_resource<game_state::GameResult>();
}

// Setup runs once on entry, the button handler runs every update but only while in GameResult, and
// cleanup runs once on exit.
void GameResultPlugin::build(engine::app::App& app) const {
    app.add_systems(engine::app::OnEnter{AppState::GameResult}, setup_game_result);
    app.add_systems(engine::app::Update, engine::app::in_state(AppState::GameResult),
                    handle_result_buttons);
    app.add_systems(engine::app::OnExit{AppState::GameResult}, cleanup_game_result);
}

} // namespace client::ui::game_result
