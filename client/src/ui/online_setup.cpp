/*
 * Runs the online placement screen. On entry it builds a placement from the game config's
 * `no_touch` setting, draws the shared placement layout with two extra buttons, and stores the
 * placement with a `FleetSent` flag that starts false. While in `OnlineSetup`, board input and the
 * buttons edit the placement until the flag turns true; from then on both systems return at once.
 * The status line is rewritten only in frames where the placement or the flag changed. On exit
 * only the flag is removed.
 */
#include "ui/online_setup.hpp"

#include "ui/board_renderer.hpp"
#include "ui/common.hpp"

#include <engine/app/app.hpp>
#include <shared/protocol/client_message.hpp>

#include <string>
#include <utility>

namespace client::ui::online_setup {

using engine::ecs::ChildBuilder;
using game_state::PlacementState;

namespace {

// Priority order: once sent, the waiting message wins even though `remaining` is then empty.
// Otherwise an empty list means a complete fleet, and anything else shows the ship being placed.
std::string info_text(const PlacementState& placement, const FleetSent& fleet_sent) {
    if (fleet_sent.sent) {
        return "Flota enviada! Esperando oponente...";
    }
    return placement.remaining.empty() ? "Flota completa! Pulsa Enviar"
                                       : placement::placing_text(placement);
}

} // namespace

void setup_online_setup(engine::ecs::Commands commands,
                        engine::ecs::Res<game_state::GameConfig> config) {
    // The screen is drawn from this local placement's board before the placement is moved into the
    // resource, so the drawn board and the stored one start from the same state.
    PlacementState placement(config->no_touch);
    placement::spawn_placement_screen(commands, placement.board, ShipInfoText{},
                                      [](ChildBuilder& column) {
                                          spawn_small_button(column, "Aleatorio", RandomButton{});
                                          spawn_small_button(column, "Enviar Flota", ReadyButton{});
                                      });
    // Both replace what an earlier visit to a placement screen left behind.
    commands.insert_resource(std::move(placement));
    commands.insert_resource(FleetSent{});
}

void handle_online_placement_input(engine::ecs::ResMut<PlacementState> placement,
                                   engine::ecs::Res<engine::input::Keyboard> keyboard,
                                   ChangedCells cells, engine::ecs::Res<FleetSent> fleet_sent) {
    // The fleet on the server is the one on the board: once sent, it stays as it is.
    if (fleet_sent->sent) {
        return;
    }
    placement::apply_placement_input(placement, *keyboard, cells);
}

void handle_online_setup_buttons(engine::ecs::ResMut<PlacementState> placement,
                                 engine::ecs::ResMut<FleetSent> fleet_sent,
                                 engine::ecs::OptRes<net::NetworkSender> sender,
                                 ChangedButtons<RandomButton> random,
                                 ChangedButtons<ReadyButton> ready) {
    if (fleet_sent->sent) {
        return;
    }
    if (was_pressed(random)) {
        // A failure leaves the whole fleet to place again, so "Enviar Flota" stays refused.
        (void)placement.write().place_fleet_randomly();
    }
    // All three conditions must hold. With no sender, the press is dropped and the flag stays
    // false, so a later press can still send once a connection exists. An incomplete fleet is
    // refused the same way.
    if (was_pressed(ready) && placement->remaining.empty() && sender) {
        sender->send_message(shared::protocol::PlaceFleet{placement->board.ship_placements()});
        // Set only after a send, so the early return above blocks both buttons and the board input
        // for the rest of the visit.
        fleet_sent.write().sent = true;
    }
}

void update_online_info_text(
    engine::ecs::Res<PlacementState> placement, engine::ecs::Res<FleetSent> fleet_sent,
    engine::ecs::Query<engine::ui::Text, engine::ecs::With<ShipInfoText>> lines) {
    // A frame in which neither resource changed keeps the current text, including anything the
    // line already shows.
    if (!placement.is_changed() && !fleet_sent.is_changed()) {
        return;
    }
    set_texts(lines, info_text(*placement, *fleet_sent));
}

void cleanup_online_setup(engine::ecs::Commands commands) {
    commands.remove_resource<FleetSent>();
}

void OnlineSetupPlugin::build(engine::app::App& app) const {
    app.add_systems(engine::app::OnEnter{AppState::OnlineSetup}, setup_online_setup);
    app.add_systems(engine::app::Update, engine::app::in_state(AppState::OnlineSetup),
                    handle_online_placement_input, handle_online_setup_buttons,
                    board_renderer::update_placement_board, update_online_info_text);
    app.add_systems(engine::app::OnExit{AppState::OnlineSetup}, cleanup_online_setup);
}

} // namespace client::ui::online_setup
