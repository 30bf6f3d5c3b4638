/*
 * Holds the board input and layout pieces shared by both placement screens.
 * `apply_placement_input` edits `PlacementState` in place. R flips the orientation and rechecks
 * the hovered preview. Each cell whose interaction changed then sets the hover, clears it, or
 * places the current ship and moves on to the next size in `remaining`. Write access is taken only
 * in the branches that edit the state, so an unplaceable click or the leave of a stale cell does
 * not mark the resource changed. The remaining functions return the nodes and texts that the
 * header's screen template assembles.
 */
#include "ui/placement.hpp"

namespace client::ui::placement {

namespace eui = engine::ui;
using game_state::PlacementState;
using shared::game::Orientation;

namespace {

bool fits_at(const PlacementState& placement, std::uint64_t x, std::uint64_t y) {
    // The same check serves the preview and the click, so a preview shown as valid always places.
    return placement.board.can_place_ship(placement.current_size, x, y, placement.orientation);
}

} // namespace

void apply_placement_input(engine::ecs::ResMut<PlacementState>& placement,
                           const engine::input::Keyboard& keyboard, const ChangedCells& cells) {
    if (keyboard.just_pressed(engine::input::Key::R)) {
        PlacementState& state = placement.write();
        state.orientation = state.orientation == Orientation::Horizontal ? Orientation::Vertical
                                                                         : Orientation::Horizontal;
        // `hover_x` and `hover_y` are set and reset together. With no hovered cell, only the
        // orientation changes.
        if (state.hover_x && state.hover_y) {
            state.preview_valid = fits_at(state, *state.hover_x, *state.hover_y);
        }
    }
    for (const auto [interaction, cell] : cells) {
        switch (interaction) {
        case eui::Interaction::Hovered: {
            PlacementState& state = placement.write();
            state.hover_x = cell.x;
            state.hover_y = cell.y;
            state.preview_valid = fits_at(state, cell.x, cell.y);
            break;
        }
        case eui::Interaction::None:
            // When the pointer crosses into the neighbour within one frame, the neighbour's
            // hover may be handled first; only the cell still hovered may clear it.
            if (placement->hover_x == cell.x && placement->hover_y == cell.y) {
                PlacementState& state = placement.write();
                state.hover_x.reset();
                state.hover_y.reset();
            }
            break;
        case eui::Interaction::Pressed:
            // Once `remaining` is empty, clicks are ignored. `current_size` keeps the last placed
            // size, since it is refreshed only while ships remain.
            if (!placement->remaining.empty() && fits_at(*placement, cell.x, cell.y)) {
                PlacementState& state = placement.write();
                // Cannot be refused: the same board just accepted the ship.
                (void)state.board.place_ship(state.current_size, cell.x, cell.y, state.orientation);
                // The front of `remaining` is the ship just placed. Example: with {3, 3, 2} a
                // click places a 3, leaving {3, 2} with `current_size` 3; after the final ship the
                // list is empty.
                state.remaining.erase(state.remaining.begin());
                if (!state.remaining.empty()) {
                    state.current_size = state.remaining.front();
                }
            }
            break;
        }
    }
}

std::string placing_text(const PlacementState& placement) {
    const char* orientation =
        placement.orientation == Orientation::Horizontal ? "Horizontal" : "Vertical";
    // Example: size 3 vertical gives "Colocando: Barco de 3 (Vertical)".
    return "Colocando: Barco de " + std::to_string(placement.current_size) + " (" + orientation +
           ")";
}

eui::Node side_column_node() {
    return eui::Node{
        .width = eui::Val::px(SIDE_COLUMN_WIDTH),
        .flex_direction = eui::FlexDirection::Column,
        .margin = eui::Edges::only_left(40),
        .padding = eui::Edges::all(20),
    };
}

void spawn_instructions(engine::ecs::ChildBuilder& column) {
    spawn_text(column, "Instrucciones:", 18);
    spawn_text(column, "Click para colocar barco", 14);
    spawn_text(column, "R para rotar", 14);
    spawn_text(column, "", 14);
}

eui::Text initial_status_text() {
    return eui::Text{"Colocando: Barco de 4", 16, palette::GREEN};
}

eui::Node status_line_node() {
    return eui::Node{.margin = eui::Edges::vertical(20)};
}

} // namespace client::ui::placement
