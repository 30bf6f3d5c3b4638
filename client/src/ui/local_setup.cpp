/*
 * Runs the local placement screen. Entering LocalSetup builds a fresh PlacementState from the
 * config's no-touch setting, then builds the screen around that state's board. While the app stays
 * in that state, each frame applies keyboard and cell input, handles the three buttons, redraws
 * the board and refreshes the status line. All these systems share the one PlacementState
 * resource, which lives only from entering the state to leaving it. "Listo" turns the finished
 * board into a new MatchState.
 */
#include "ui/local_setup.hpp"

#include "ui/common.hpp"
#include "ui/placement.hpp"

#include <engine/app/app.hpp>
#include <engine/ui/node.hpp>

#include <string>

namespace client::ui::local_setup {

namespace eui = engine::ui;
using engine::ecs::ChildBuilder;
using game_state::PlacementState;

namespace {

// Once no ship remains to be placed, the line invites the player to press "Listo"; until then it
// names the ship being placed.
std::string info_text(const PlacementState& placement) {
    return placement.remaining.empty() ? "Flota completa! Pulsa Listo"
                                       : placement::placing_text(placement);
}

} // namespace

void setup_local_setup(engine::ecs::Commands commands,
                       engine::ecs::Res<game_state::GameConfig> config) {
    // The no-touch setting is passed in here, when the placement is built.
    PlacementState placement(config->no_touch);
    // The lambda fills the button column under the instructions: random placement, ready, and a
    // grey "Volver" set 20 px lower.
    placement::spawn_placement_screen(
        commands, placement.board, ShipInfoText{}, [](ChildBuilder& column) {
            spawn_small_button(column, "Aleatorio", RandomButton{});
            spawn_small_button(column, "Listo", ReadyButton{});
            spawn_labelled_button(column, button_node(200, 50, eui::Edges::only_top(20)),
                                  palette::SECONDARY_GREY, "Volver", 20, BackButton{});
        });
    // Replaces whatever an earlier visit left behind.
    commands.insert_resource(std::move(placement));
}

void handle_placement_input(engine::ecs::ResMut<PlacementState> placement,
                            engine::ecs::Res<engine::input::Keyboard> keyboard,
                            ChangedCells cells) {
    placement::apply_placement_input(placement, *keyboard, cells);
}

void handle_setup_buttons(engine::ecs::ResMut<PlacementState> placement,
                          engine::app::NextState<AppState> next_state,
                          engine::ecs::Commands commands, ChangedButtons<RandomButton> random,
                          ChangedButtons<ReadyButton> ready, ChangedButtons<BackButton> back) {
    if (was_pressed(random)) {
        // A failure leaves the whole fleet to place again, so "Listo" stays refused.
        (void)placement.write().place_fleet_randomly();
    }
    // Checked after the random button, so a random fill that succeeds in the same frame already
    // counts as complete.
    if (was_pressed(ready) && placement->remaining.empty()) {
        // The enemy view starts empty, with no winner, and the turn is off; the local game's setup
        // decides who plays first.
        commands.insert_resource(game_state::MatchState{
            .player_board = placement->board,
            .enemy_view = {},
            .my_turn = false,
            .game_over = false,
            .winner = std::nullopt,
        });
        next_state.set(AppState::LocalGame);
    }
    if (was_pressed(back)) {
        next_state.set(AppState::MainMenu);
    }
}

void update_info_text(engine::ecs::Res<PlacementState> placement,
                      engine::ecs::Query<eui::Text, engine::ecs::With<ShipInfoText>> lines) {
    // Without changes the line is left alone, so an idle screen is not laid out again.
    if (!placement.is_changed()) {
        return;
    }
    set_texts(lines, info_text(*placement));
}

void cleanup_placement(engine::ecs::Commands commands) {
    // The placement is dropped on every way out, whether "Listo" or "Volver".
    commands.remove_resource<PlacementState>();
}

void LocalSetupPlugin::build(engine::app::App& app) const {
    app.add_systems(engine::app::OnEnter{AppState::LocalSetup}, setup_local_setup);
    app.add_systems(engine::app::Update, engine::app::in_state(AppState::LocalSetup),
                    handle_placement_input, handle_setup_buttons,
                    board_renderer::update_placement_board, update_info_text);
    app.add_systems(engine::app::OnExit{AppState::LocalSetup}, cleanup_placement);
}

} // namespace client::ui::local_setup
