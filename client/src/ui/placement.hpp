#pragma once

#include "game_state.hpp"
#include "ui/board_renderer.hpp"

#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/input/keyboard.hpp>
#include <engine/ui/components.hpp>
#include <engine/ui/node.hpp>

#include <string>

// What the two placement screens share: the board input and the side column beside the board.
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

} // namespace client::ui::placement
