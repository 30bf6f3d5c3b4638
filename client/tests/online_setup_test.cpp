#include "game_state.hpp"
#include "net/connection.hpp"
#include "states.hpp"
#include "support/client_app.hpp"
#include "support/network_double.hpp"
#include "support/placement_board.hpp"
#include "ui/board_renderer.hpp"
#include "ui/common.hpp"
#include "ui/online_setup.hpp"
#include "ui/placement.hpp"

#include <engine/input/key.hpp>
#include <engine/ui/components.hpp>
#include <shared/game.hpp>
#include <shared/protocol/client_message.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace client::ui::online_setup {
namespace {

namespace eui = engine::ui;
using client::testing::ClientApp;
using client::testing::NetworkDouble;
using client::testing::PlacementBoard;
using client::testing::Square;
using engine::input::Key;
using game_state::MatchState;
using game_state::PlacementState;
using shared::game::Board;
using shared::game::Orientation;
using shared::game::ShipPlacement;
using shared::protocol::ClientMessage;
using shared::protocol::PlaceFleet;

// Ten ships clear of each other, in the order the screen asks for them, some turned with R.
constexpr ShipPlacement HAND_FLEET[] = {
    {4, 0, 0, Orientation::Horizontal}, {3, 5, 0, Orientation::Vertical},
    {3, 0, 2, Orientation::Horizontal}, {2, 7, 0, Orientation::Horizontal},
    {2, 9, 2, Orientation::Vertical},   {2, 0, 4, Orientation::Vertical},
    {1, 3, 4, Orientation::Vertical},   {1, 7, 5, Orientation::Horizontal},
    {1, 2, 7, Orientation::Horizontal}, {1, 9, 9, Orientation::Vertical},
};

// The program's whole app on the online placement screen, entered as the server's call to place
// leaves it: over a connection whose far end the test holds, or with none.
class OnlineSetupTest : public ::testing::TestWithParam<std::uint64_t> {
protected:
    void SetUp() override { client.test.step(); }

    void connect() {
        client.send(net::ConnectEvent{"ws://servidor"});
        client.test.step();
        ASSERT_NE(client.test.resource<net::NetworkSender>(), nullptr);
    }
    void enter() {
        client.request(AppState::OnlineSetup);
        client.test.step();
        ASSERT_EQ(client.state(), AppState::OnlineSetup);
        move_away();
        board.emplace(client.test);
    }
    void connect_and_enter() {
        connect();
        enter();
    }

    // The pointer rests on the screen's background, over no button.
    void move_away() {
        client.test.hover({5, 5});
        client.test.step();
    }
    void press(Key key) {
        client.test.press_key(key);
        client.test.step();
    }
    template <class Button>
    void click() {
        client.test.click<Button>();
        client.test.step();
    }
    // Places `ship` as a player does: R until it points the right way, then a click.
    void place_by_hand(const ShipPlacement& ship) {
        if (placement().orientation != ship.orientation) {
            press(Key::R);
        }
        board->click({ship.x, ship.y});
    }

    [[nodiscard]] const PlacementState& placement() {
        return *client.test.resource<PlacementState>();
    }
    [[nodiscard]] bool fleet_sent() {
        const FleetSent* sent = client.test.resource<FleetSent>();
        EXPECT_NE(sent, nullptr);
        return sent != nullptr && sent->sent;
    }
    [[nodiscard]] std::string status() {
        return client.test.world().get<eui::Text>(client.test.find_one<ShipInfoText>())->value;
    }
    [[nodiscard]] std::vector<ClientMessage> sent() { return network.take_sent(); }

    ClientApp client{GetParam()};
    NetworkDouble network{client.test.app()};
    std::optional<PlacementBoard> board;
};

TEST_P(OnlineSetupTest, OpensWithAnEmptyBoardAndNothingSent) {
    connect_and_enter();
    EXPECT_TRUE(client.test.has_text("Coloca tu Flota"));
    for (const char* text : {"Instrucciones:", "Click para colocar barco", "R para rotar",
                             "Aleatorio", "Enviar Flota"}) {
        EXPECT_TRUE(client.test.has_text(text)) << text;
    }
    // No way back: the server's messages lead on from here.
    EXPECT_FALSE(client.test.has_text("Volver"));
    EXPECT_FALSE(client.test.has_text("Listo"));
    EXPECT_EQ(status(), "Colocando: Barco de 4 (Horizontal)");
    EXPECT_EQ(client.test.world().get<eui::Text>(client.test.find_one<ShipInfoText>())->color,
              palette::GREEN);
    EXPECT_EQ(placement(), PlacementState(true));
    EXPECT_FALSE(fleet_sent());
    board->expect_colours(placement().board);
}

TEST_P(OnlineSetupTest, SendsTheFleetPlacedByHandOnceAndThenTakesNoInput) {
    connect_and_enter();
    for (std::size_t i = 0; i < std::size(HAND_FLEET); ++i) {
        SCOPED_TRACE(i);
        place_by_hand(HAND_FLEET[i]);
        ASSERT_EQ(placement().board.ships().size(), i + 1);
        if (i + 1 < std::size(HAND_FLEET)) {
            const char* turned =
                placement().orientation == Orientation::Horizontal ? "Horizontal" : "Vertical";
            EXPECT_EQ(status(), "Colocando: Barco de " + std::to_string(HAND_FLEET[i + 1].size) +
                                    " (" + turned + ")");
        }
    }
    EXPECT_EQ(status(), "Flota completa! Pulsa Enviar");
    // R still turns a complete fleet's next ship, and the invitation stays.
    press(Key::R);
    EXPECT_EQ(status(), "Flota completa! Pulsa Enviar");
    EXPECT_TRUE(sent().empty());

    click<ReadyButton>();
    const std::vector<ShipPlacement> by_hand(std::begin(HAND_FLEET), std::end(HAND_FLEET));
    ASSERT_EQ(sent(), std::vector<ClientMessage>{PlaceFleet{by_hand}});
    EXPECT_TRUE(fleet_sent());
    EXPECT_EQ(status(), "Flota enviada! Esperando oponente...");

    // Sent: the board, the R key and both buttons are inert, whatever is tried.
    const PlacementState before = placement();
    const auto drawn = board->colours();
    board->hover({4, 6});
    press(Key::R);
    board->click({6, 8});
    move_away();
    click<RandomButton>();
    click<ReadyButton>();
    click<ReadyButton>();
    EXPECT_EQ(placement(), before);
    EXPECT_EQ(board->colours(), drawn);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(fleet_sent());
    EXPECT_EQ(status(), "Flota enviada! Esperando oponente...");
    EXPECT_EQ(client.state(), AppState::OnlineSetup);
}

TEST_P(OnlineSetupTest, EnviarFlotaIsRefusedWhileAShipIsLeft) {
    connect_and_enter();
    for (std::size_t i = 0; i + 1 < std::size(HAND_FLEET); ++i) {
        place_by_hand(HAND_FLEET[i]);
    }
    const std::string placing = status();
    EXPECT_EQ(placing.rfind("Colocando: Barco de 1 (", 0), 0U) << placing;
    click<ReadyButton>();
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(fleet_sent());
    EXPECT_EQ(status(), placing);

    place_by_hand(HAND_FLEET[9]);
    click<ReadyButton>();
    EXPECT_EQ(sent().size(), 1U);
}

TEST_P(OnlineSetupTest, AleatorioThreeTimesSendsTheFleetDrawnLast) {
    connect_and_enter();
    std::vector<Board> drawn;
    for (int press = 0; press < 3; ++press) {
        click<RandomButton>();
        ASSERT_TRUE(placement().remaining.empty());
        EXPECT_EQ(status(), "Flota completa! Pulsa Enviar");
        drawn.push_back(placement().board);
    }
    // Each press replaces the whole fleet.
    EXPECT_NE(drawn[2], drawn[1]);
    EXPECT_NE(drawn[1], drawn[0]);
    board->expect_colours(drawn[2]);

    click<ReadyButton>();
    const std::vector<ClientMessage> messages = sent();
    ASSERT_EQ(messages.size(), 1U);
    const auto* fleet = std::get_if<PlaceFleet>(&messages.front());
    ASSERT_NE(fleet, nullptr);
    EXPECT_EQ(fleet->placements, drawn[2].ship_placements());
    std::vector<std::uint64_t> sizes;
    for (const ShipPlacement& ship : fleet->placements) {
        sizes.push_back(ship.size);
    }
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{4, 3, 3, 2, 2, 2, 1, 1, 1, 1}));
}

TEST_P(OnlineSetupTest, WithoutAConnectionNothingIsSentUntilOneExists) {
    enter();
    click<RandomButton>();
    click<ReadyButton>();
    EXPECT_FALSE(fleet_sent());
    EXPECT_EQ(status(), "Flota completa! Pulsa Enviar");

    // The same visit: once a connection is started, the button works.
    connect();
    const Board fleet = placement().board;
    click<ReadyButton>();
    EXPECT_EQ(sent(), std::vector<ClientMessage>{PlaceFleet{fleet.ship_placements()}});
    EXPECT_TRUE(fleet_sent());
}

// The match is built from the board that stays behind; the next match places from scratch.
TEST_P(OnlineSetupTest, ASecondMatchPlacesFromAnEmptyBoard) {
    connect_and_enter();
    click<RandomButton>();
    click<ReadyButton>();
    const Board first = placement().board;
    ASSERT_EQ(sent().size(), 1U);

    // The server starts the match as its messages would leave it.
    client.test.world().insert_resource(MatchState{.player_board = first, .my_turn = true});
    client.request(AppState::OnlineGame);
    client.test.step();
    ASSERT_EQ(client.state(), AppState::OnlineGame);
    EXPECT_EQ(client.test.resource<FleetSent>(), nullptr);
    ASSERT_NE(client.test.resource<PlacementState>(), nullptr);
    EXPECT_EQ(placement().board, first);
    EXPECT_TRUE(client.test.find_all<board_renderer::PlacementCell>().empty());

    client.request(AppState::OnlineWaitingReady);
    client.test.step();
    enter();
    EXPECT_EQ(placement(), PlacementState(true));
    EXPECT_FALSE(fleet_sent());
    EXPECT_EQ(status(), "Colocando: Barco de 4 (Horizontal)");
    board->expect_colours(placement().board);

    place_by_hand(HAND_FLEET[0]);
    click<RandomButton>();
    click<ReadyButton>();
    EXPECT_EQ(sent(), std::vector<ClientMessage>{PlaceFleet{placement().board.ship_placements()}});
}

// The side column is as wide as its widest line, so the centred row does not shift the board
// under the pointer as the status line grows and shrinks.
TEST_P(OnlineSetupTest, TheBoardStaysInPlaceWhateverTheStatusLineSays) {
    connect();
    for (const eui::Size window : {eui::Size{1280, 720}, eui::Size{900, 640}}) {
        SCOPED_TRACE(::testing::Message() << window.width << "x" << window.height);
        client.test.backend().resize(window);
        enter();
        const eui::Rect first_cell = client.test.rect(board->cell({0, 0}));
        const eui::Rect last_cell = client.test.rect(board->cell({9, 9}));
        const eui::Rect opening = client.test.rect_of<ShipInfoText>();
        const auto expect_in_place = [&](const char* after) {
            SCOPED_TRACE(after);
            EXPECT_EQ(client.test.rect(board->cell({0, 0})), first_cell);
            EXPECT_EQ(client.test.rect(board->cell({9, 9})), last_cell);
            // The line fits the column: its content box starts where the line does and is two
            // paddings of 20 px narrower than the column.
            const eui::Rect line = client.test.rect_of<ShipInfoText>();
            EXPECT_LE(line.right(), opening.x + placement::SIDE_COLUMN_WIDTH - 2 * 20);
        };
        press(Key::R);
        expect_in_place("R");
        place_by_hand(HAND_FLEET[0]);
        expect_in_place("a ship");
        click<RandomButton>();
        EXPECT_EQ(status(), "Flota completa! Pulsa Enviar");
        expect_in_place("the last ship");
        click<ReadyButton>();
        EXPECT_EQ(status(), "Flota enviada! Esperando oponente...");
        expect_in_place("Enviar Flota");
        // Leave for the next window size.
        client.request(AppState::OnlineWaitingReady);
        client.test.step();
    }
}

INSTANTIATE_TEST_SUITE_P(ShuffledOrders, OnlineSetupTest,
                         ::testing::ValuesIn(client::testing::ORDER_SEEDS));

} // namespace
} // namespace client::ui::online_setup
