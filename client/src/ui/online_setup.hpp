#pragma once

#include "game_state.hpp"
#include "net/connection.hpp"
#include "states.hpp"
#include "ui/common.hpp"
#include "ui/placement.hpp"

#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/input/keyboard.hpp>
#include <engine/ui/components.hpp>

namespace engine::app {
class App;
} // namespace engine::app

namespace client::ui::online_setup {

/// "Aleatorio": places the whole fleet at random.
struct RandomButton {};
/// "Enviar Flota": sends the complete fleet to the server, once per visit.
struct ReadyButton {};
/// The status line: the ship being placed, the invitation to send, or the wait for the opponent.
struct ShipInfoText {};

/// Whether the fleet of this visit has gone to the server; from then on the screen takes no
/// input and waits for the server to start the match.
struct FleetSent {
    bool sent = false;
    friend constexpr bool operator==(const FleetSent&, const FleetSent&) = default;
};

using placement::ChangedCells;

/// Starts a new placement, not yet sent, and builds the screen: the board, the instructions and
/// the two buttons.
void setup_online_setup(engine::ecs::Commands commands,
                        engine::ecs::Res<game_state::GameConfig> config);

/// As on the local screen, until the fleet is sent: R turns the ship, hovering a cell previews
/// it there, a click places it where it fits.
void handle_online_placement_input(engine::ecs::ResMut<game_state::PlacementState> placement,
                                   engine::ecs::Res<engine::input::Keyboard> keyboard,
                                   ChangedCells cells, engine::ecs::Res<FleetSent> fleet_sent);

/// "Aleatorio", and "Enviar Flota" once the fleet is complete and a connection exists: one
/// `PlaceFleet` with the ships in placement order. Both are inert once the fleet is sent.
void handle_online_setup_buttons(engine::ecs::ResMut<game_state::PlacementState> placement,
                                 engine::ecs::ResMut<FleetSent> fleet_sent,
                                 engine::ecs::OptRes<net::NetworkSender> sender,
                                 ChangedButtons<RandomButton> random,
                                 ChangedButtons<ReadyButton> ready);

/// Rewrites the status line whenever the placement or the sending changed.
void update_online_info_text(
    engine::ecs::Res<game_state::PlacementState> placement, engine::ecs::Res<FleetSent> fleet_sent,
    engine::ecs::Query<engine::ui::Text, engine::ecs::With<ShipInfoText>> lines);

/// Drops `FleetSent`. The placement stays: the server's start of the match copies its board.
void cleanup_online_setup(engine::ecs::Commands commands);

/// The online placement screen. It has no way out of its own: the server's messages lead on.
struct OnlineSetupPlugin {
    void build(engine::app::App& app) const;
};

} // namespace client::ui::online_setup
