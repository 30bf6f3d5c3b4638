/*
 * Builds the main menu when MainMenu is entered. While the app stays in that state, button presses
 * become a game mode and its next screen, or a request to quit. Marker components tell the buttons
 * apart. Each query yields only the buttons whose Interaction changed, so a button held down over
 * several frames acts once.
 */
#include "ui/main_menu.hpp"

#include "ui/common.hpp"

#include <engine/app/app.hpp>

namespace client::ui::main_menu {

namespace eui = engine::ui;

namespace {

// Returns true if any changed button of this kind is now Pressed. An empty query gives false, as
// does a change to Hovered or None.
template <class Marker>
bool was_pressed(const ChangedButtons<Marker>& buttons) {
    bool pressed = false;
    for (const eui::Interaction interaction : buttons) {
        pressed = pressed || interaction == eui::Interaction::Pressed;
    }
    return pressed;
}

} // namespace

void setup_main_menu(engine::ecs::Commands commands) {
    const engine::ecs::Entity root = spawn_screen_root(commands);
    commands.entity(root).with_children([](engine::ecs::ChildBuilder& screen) {
        spawn_title(screen, "Vantorel");
        screen
            .spawn(eui::Node{.flex_direction = eui::FlexDirection::Column,
                             .align_items = eui::AlignItems::Center})
            .with_children([](engine::ecs::ChildBuilder& column) {
                spawn_button(column, "Jugar vs Bot", PlayLocalButton{});
                spawn_button(column, "Jugar Online", PlayOnlineButton{});
                spawn_labelled_button(column, button_node(300, 60, eui::Edges::only_top(30)),
                                      palette::SECONDARY_GREY, "Salir", 24, ExitButton{});
            });
        // Absolute positioning keeps the version 10 px from the bottom-right corner, out of the
        // flex column, so it does not shift the buttons.
        screen.spawn(eui::Text{"v1.0.0", 14, palette::HINT_GREY},
                     eui::Node{.position_type = eui::PositionType::Absolute,
                               .right = eui::Val::px(10),
                               .bottom = eui::Val::px(10)});
    });
}

void handle_menu_buttons(engine::app::NextState<AppState> next_state,
                         engine::ecs::ResMut<game_state::GameMode> mode,
                         engine::ecs::EventWriter<engine::app::AppExit> exit,
                         ChangedButtons<PlayLocalButton> local,
                         ChangedButtons<PlayOnlineButton> online, ChangedButtons<ExitButton> quit) {
    if (was_pressed(local)) {
        // The mode is written together with the state change, so the screens on either path can
        // tell which mode was chosen.
        mode.write() = game_state::GameMode::Local;
        next_state.set(AppState::LocalSetup);
    }
    if (was_pressed(online)) {
        mode.write() = game_state::GameMode::Online;
        next_state.set(AppState::OnlineMenu);
    }
    if (was_pressed(quit)) {
        // This only sends the request to quit; the app ends the run when it reads the event.
        exit.send(engine::app::AppExit::success());
    }
}

void MainMenuPlugin::build(engine::app::App& app) const {
    app.add_systems(engine::app::OnEnter{AppState::MainMenu}, setup_main_menu);
    // This system runs only while the state is MainMenu, so the menu's buttons do nothing on other
    // screens.
    app.add_systems(engine::app::Update, engine::app::in_state(AppState::MainMenu),
                    handle_menu_buttons);
}

} // namespace client::ui::main_menu
