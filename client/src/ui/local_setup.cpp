#include "ui/local_setup.hpp"

#include "ui/common.hpp"

#include <engine/app/app.hpp>
#include <engine/ui/node.hpp>

#include <string>

namespace client::ui::local_setup {

namespace eui = engine::ui;
using engine::ecs::ChildBuilder;
using game_state::PlacementState;
using shared::game::Orientation;

namespace {

bool fits_at(const PlacementState& placement, std::uint64_t x, std::uint64_t y) {
    return placement.board.can_place_ship(placement.current_size, x, y, placement.orientation);
}

std::string info_text(const PlacementState& placement) {
    if (placement.remaining.empty()) {
        return "Flota completa! Pulsa Listo";
    }
    const char* orientation =
        placement.orientation == Orientation::Horizontal ? "Horizontal" : "Vertical";
    return "Colocando: Barco de " + std::to_string(placement.current_size) + " (" + orientation +
           ")";
}

void spawn_side_panel(ChildBuilder& column) {
    spawn_text(column, "Instrucciones:", 18);
    spawn_text(column, "Click para colocar barco", 14);
    spawn_text(column, "R para rotar", 14);
    spawn_text(column, "", 14);
    column.spawn(eui::Text{"Colocando: Barco de 4", 16, palette::GREEN},
                 eui::Node{.margin = eui::Edges::vertical(20)}, ShipInfoText{});
    spawn_small_button(column, "Aleatorio", RandomButton{});
    spawn_small_button(column, "Listo", ReadyButton{});
    spawn_labelled_button(column, button_node(200, 50, eui::Edges::only_top(20)),
                          palette::SECONDARY_GREY, "Volver", 20, BackButton{});
}

} // namespace

void setup_local_setup(engine::ecs::Commands commands,
                       engine::ecs::Res<game_state::GameConfig> config) {
    PlacementState placement(config->no_touch);
    const engine::ecs::Entity root = spawn_screen_root(commands);
    commands.entity(root).with_children([&](ChildBuilder& screen) {
        spawn_title(screen, "Coloca tu Flota");
        screen.spawn(eui::Node{.align_items = eui::AlignItems::FlexStart})
            .with_children([&](ChildBuilder& row) {
                row.spawn(eui::Node{.flex_direction = eui::FlexDirection::Column})
                    .with_children([&](ChildBuilder& column) {
                        board_renderer::spawn_placement_board(column, placement.board);
                    });
                row.spawn(eui::Node{.flex_direction = eui::FlexDirection::Column,
                                    .margin = eui::Edges::only_left(40),
                                    .padding = eui::Edges::all(20)})
                    .with_children(spawn_side_panel);
            });
    });
    // Replaces whatever an earlier visit left behind.
    commands.insert_resource(std::move(placement));
}

void handle_placement_input(engine::ecs::ResMut<PlacementState> placement,
                            engine::ecs::Res<engine::input::Keyboard> keyboard,
                            ChangedCells cells) {
    if (keyboard->just_pressed(engine::input::Key::R)) {
        PlacementState& state = placement.write();
        state.orientation = state.orientation == Orientation::Horizontal ? Orientation::Vertical
                                                                         : Orientation::Horizontal;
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
            if (!placement->remaining.empty() && fits_at(*placement, cell.x, cell.y)) {
                PlacementState& state = placement.write();
                // Cannot be refused: the same board just accepted the ship.
                (void)state.board.place_ship(state.current_size, cell.x, cell.y, state.orientation);
                state.remaining.erase(state.remaining.begin());
                if (!state.remaining.empty()) {
                    state.current_size = state.remaining.front();
                }
            }
            break;
        }
    }
}

void handle_setup_buttons(engine::ecs::ResMut<PlacementState> placement,
                          engine::app::NextState<AppState> next_state,
                          engine::ecs::Commands commands, ChangedButtons<RandomButton> random,
                          ChangedButtons<ReadyButton> ready, ChangedButtons<BackButton> back) {
    if (was_pressed(random)) {
        // A failure leaves the whole fleet to place again, so "Listo" stays refused.
        (void)placement.write().place_fleet_randomly();
    }
    if (was_pressed(ready) && placement->remaining.empty()) {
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
    if (!placement.is_changed()) {
        return;
    }
    const std::string text = info_text(*placement);
    for (const engine::ecs::Mut<eui::Text>& line : lines) {
        if (line->value != text) {
            line.write().value = text;
        }
    }
}

void cleanup_placement(engine::ecs::Commands commands) {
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
