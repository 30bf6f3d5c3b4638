#pragma once

#include "game_state.hpp"
#include "ui/board_renderer.hpp"
#include "ui/common.hpp"

#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/input/keyboard.hpp>
#include <engine/ui/components.hpp>
#include <engine/ui/node.hpp>
#include <shared/game.hpp>

#include <concepts>
#include <string>
#include <utility>

// What the two placement screens share: their layout and the board input.
namespace client::ui::placement {

/// The placement cells whose interaction changed since the system last ran.
using ChangedCells =
    engine::ecs::Query<const engine::ui::Interaction, const board_renderer::PlacementCell,
                       engine::ecs::Changed<engine::ui::Interaction>>;

/// The width of the side column, border box: the widest status line of either screen ("Flota
/// enviada! Esperando oponente..." at 16 px, 299 px) with the column's padding. Fixed, so that
/// the centred row does not move the board under the pointer when the status line changes.
inline constexpr float SIDE_COLUMN_WIDTH = 340;

/// R turns the ship; hovering a cell previews the ship there; a click places it where it fits.
void apply_placement_input(engine::ecs::ResMut<game_state::PlacementState>& placement,
                           const engine::input::Keyboard& keyboard, const ChangedCells& cells);

/// "Colocando: Barco de {size} ({orientation})": the ship that the next click places.
[[nodiscard]] std::string placing_text(const game_state::PlacementState& placement);

/// The column beside the board: 40 px from it, 20 px of padding, `SIDE_COLUMN_WIDTH` wide.
[[nodiscard]] engine::ui::Node side_column_node();

/// Adds the instructions and the spacer line below them, at the top of the side column.
void spawn_instructions(engine::ecs::ChildBuilder& column);

/// The status line as a placement screen opens, before its first redraw.
[[nodiscard]] engine::ui::Text initial_status_text();

/// The node of the status line: 20 px of space above and below it.
[[nodiscard]] engine::ui::Node status_line_node();

/// Builds a placement screen under a new screen root: the title, the placement board drawn from
/// `board`, and beside it the side column with the instructions, the status line carrying
/// `status_marker` and whatever `spawn_buttons` adds below it.
template <class StatusMarker, class SpawnButtons>
requires std::invocable<SpawnButtons&, engine::ecs::ChildBuilder&>
void spawn_placement_screen(engine::ecs::Commands& commands, const shared::game::Board& board,
                            StatusMarker status_marker, SpawnButtons spawn_buttons) {
    namespace eui = engine::ui;
    using engine::ecs::ChildBuilder;
    const engine::ecs::Entity root = spawn_screen_root(commands);
    commands.entity(root).with_children([&](ChildBuilder& screen) {
        spawn_title(screen, "Coloca tu Flota");
        screen.spawn(eui::Node{.align_items = eui::AlignItems::FlexStart})
            .with_children([&](ChildBuilder& row) {
                row.spawn(eui::Node{.flex_direction = eui::FlexDirection::Column})
                    .with_children([&](ChildBuilder& column) {
                        board_renderer::spawn_placement_board(column, board);
                    });
                row.spawn(side_column_node()).with_children([&](ChildBuilder& column) {
                    spawn_instructions(column);
                    column.spawn(initial_status_text(), status_line_node(),
                                 std::move(status_marker));
                    spawn_buttons(column);
                });
            });
    });
}

} // namespace client::ui::placement
