#pragma once

#include "game_state.hpp"
#include "states.hpp"
#include "ui/board_renderer.hpp"
#include "ui/common.hpp"
#include "ui/placement.hpp"

#include <engine/app/state.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/input/keyboard.hpp>
#include <engine/ui/components.hpp>

namespace engine::app {
class App;
} // namespace engine::app

namespace client::ui::local_setup {

/// "Aleatorio": places the whole fleet at random.
struct RandomButton {};
/// "Listo": starts the match once the fleet is complete.
struct ReadyButton {};
/// "Volver": drops the placement and returns to the main menu.
struct BackButton {};
/// The status line: the ship being placed, or the invitation to press "Listo".
struct ShipInfoText {};

using placement::ChangedCells;

/// Starts a new placement and builds the screen: the board, the instructions and the buttons.
void setup_local_setup(engine::ecs::Commands commands,
                       engine::ecs::Res<game_state::GameConfig> config);

/// R turns the ship; hovering a cell previews the ship there; a click places it where it fits.
void handle_placement_input(engine::ecs::ResMut<game_state::PlacementState> placement,
                            engine::ecs::Res<engine::input::Keyboard> keyboard, ChangedCells cells);

/// "Aleatorio", "Listo" and "Volver", each acting once per press.
void handle_setup_buttons(engine::ecs::ResMut<game_state::PlacementState> placement,
                          engine::app::NextState<AppState> next_state,
                          engine::ecs::Commands commands, ChangedButtons<RandomButton> random,
                          ChangedButtons<ReadyButton> ready, ChangedButtons<BackButton> back);

/// Rewrites the status line whenever the placement changed.
void update_info_text(engine::ecs::Res<game_state::PlacementState> placement,
                      engine::ecs::Query<engine::ui::Text, engine::ecs::With<ShipInfoText>> lines);

/// Drops the placement on leaving the screen; a later visit starts from an empty board.
void cleanup_placement(engine::ecs::Commands commands);

/// The local placement screen.
struct LocalSetupPlugin {
    void build(engine::app::App& app) const;
};

} // namespace client::ui::local_setup
