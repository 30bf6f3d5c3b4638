/*
 * Tests the end-of-match screen. Each test enters the `GameResult` state from the main menu, with
 * or without a `GameResult` resource. The title's text and colour follow the resource's second
 * field, and the message shows its first field. Layout, the menu button's single disconnect and
 * its return to the main menu are also checked. Every test runs once for each seed in
 * `ORDER_SEEDS`, and each seed builds its own `ClientApp`.
 */
#include "game_state.hpp"
#include "net/connection.hpp"
#include "support/client_app.hpp"
#include "ui/common.hpp"
#include "ui/game_result.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace client::ui::game_result {
namespace {

using client::testing::ClientApp;
using game_state::GameResult;

/// Enters the result screen from the main menu, the way a finished match does: the result is
/// in place before the state changes.
void show(ClientApp& client, const std::optional<GameResult>& result) {
    // The first step lets the app reach the main menu before the result is inserted, so the screen
    // is entered as it is after a real match.
    client.test.step();
    if (result) {
        client.test.world().insert_resource(*result);
    }
    client.request(AppState::GameResult);
    // The requested state only takes effect on the following step.
    client.test.step();
    ASSERT_EQ(client.state(), AppState::GameResult);
}

engine::ui::Text text_of(ClientApp& client, engine::ecs::Entity e) {
    // Dereferences without a check: the entity must carry a `Text`.
    return *client.test.world().get<engine::ui::Text>(e);
}

class GameResultTest : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(GameResultTest, ShowsTheOutcomeWithItsColourAndMessage) {
    struct Row {
        const char* name;
        std::optional<GameResult> result;
        std::string title;
        engine::ui::Color colour;
        std::string message;
    };
    // A true second field gives a green "Victoria!", false gives a red "Derrota". Without a
    // resource the title is a red "Fin de Partida" and the message is empty.
    const Row rows[] = {
        {"local win", GameResult{"Has hundido toda la flota enemiga!", true, false}, "Victoria!",
         palette::GREEN, "Has hundido toda la flota enemiga!"},
        {"local loss", GameResult{"Tu flota ha sido hundida!", false, false}, "Derrota",
         palette::RED, "Tu flota ha sido hundida!"},
        // Online and local results look alike: the flag is not read here.
        {"online loss", GameResult{"Tu flota ha sido hundida!", false, true}, "Derrota",
         palette::RED, "Tu flota ha sido hundida!"},
        {"no result", std::nullopt, "Fin de Partida", palette::RED, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClientApp client{GetParam()};
        show(client, row.result);

        const engine::ui::Text title = text_of(client, client.test.find_one<ResultTitle>());
        EXPECT_EQ(title.value, row.title);
        EXPECT_EQ(title.color, row.colour);
        EXPECT_EQ(title.font_size, 64);
        const engine::ui::Text message = text_of(client, client.test.find_one<ResultMessage>());
        EXPECT_EQ(message.value, row.message);
        EXPECT_EQ(message.color, palette::TEXT_WHITE);
        EXPECT_EQ(message.font_size, 24);
        EXPECT_TRUE(client.test.has_text("Volver al Menu"));
        // Showing the result does not consume it.
        if (row.result) {
            // The resource is still present and equal after the screen is built.
            EXPECT_EQ(*client.test.resource<GameResult>(), *row.result);
        }
    }
}

// The empty message still holds its 40 px, and the button adds its own 10 px of margin.
TEST_P(GameResultTest, EmptyMessageKeepsTheButtonInPlace) {
    ClientApp client{GetParam()};
    show(client, std::nullopt);
    const engine::ui::Rect title = client.test.rect_of<ResultTitle>();
    const engine::ui::Rect message = client.test.rect_of<ResultMessage>();
    const engine::ui::Rect button = client.test.rect_of<MenuButton>();
    // Worked: the message starts 20 px below the title's bottom edge.
    EXPECT_FLOAT_EQ(message.y, title.y + title.height + 20);
    EXPECT_FLOAT_EQ(button.y, message.y + message.height + 40 + 10);
    EXPECT_FLOAT_EQ(button.width, 300);
    EXPECT_FLOAT_EQ(button.height, 60);
}

TEST_P(GameResultTest, MenuButtonDisconnectsOnceAndReturnsToTheMenu) {
    ClientApp client{GetParam()};
    show(client, GameResult{"Has hundido toda la flota enemiga!", true, false});

    // The click changes the state at once. The disconnect count and the removal of the resource
    // are checked after one more step.
    client.test.click<MenuButton>();
    EXPECT_EQ(client.state(), AppState::MainMenu);
    client.test.step();
    EXPECT_EQ(client.disconnects(), 1);
    // Returning to the menu removes the result, so no later screen can read it.
    EXPECT_EQ(client.test.resource<GameResult>(), nullptr);
    EXPECT_TRUE(client.test.has_text("Jugar vs Bot"));
    EXPECT_FALSE(client.test.has_text("Victoria!"));
    // The flag ends false here even though this test never set it.
    EXPECT_FALSE(client.test.resource<net::ConnectionState>()->connected);
}

// After an online match the same press drops the connection that is still marked started.
TEST_P(GameResultTest, MenuButtonDropsAStartedConnection) {
    ClientApp client{GetParam()};
    show(client, GameResult{"Tiempo agotado", false, true});
    // Marks the connection as started, as an online match would leave it.
    client.test.world().resource_mut<net::ConnectionState>()->connected = true;

    client.test.click<MenuButton>();
    client.test.step();
    EXPECT_FALSE(client.test.resource<net::ConnectionState>()->connected);
    EXPECT_EQ(client.disconnects(), 1);
}

TEST_P(GameResultTest, HoldingTheButtonActsOnce) {
    ClientApp client{GetParam()};
    show(client, std::nullopt);
    const engine::ui::Rect button = client.test.rect_of<MenuButton>();
    // The press is held for 5 steps before release. A single disconnect shows that the button acts
    // on one event, not on every frame it is held.
    client.test.press_at({button.x + 5, button.y + 5});
    client.test.step(5);
    client.test.release();
    client.test.step(2);
    EXPECT_EQ(client.disconnects(), 1);
    EXPECT_EQ(client.state(), AppState::MainMenu);
}

TEST_P(GameResultTest, ALaterVisitNeverShowsTheOldResult) {
    ClientApp client{GetParam()};
    show(client, GameResult{"Has hundido toda la flota enemiga!", true, false});
    client.test.click<MenuButton>();
    client.request(AppState::GameResult);
    client.test.step();
    // The old result was removed by the button, so re-entering falls back to the no-result title.
    EXPECT_EQ(text_of(client, client.test.find_one<ResultTitle>()).value, "Fin de Partida");
}

INSTANTIATE_TEST_SUITE_P(ShuffledOrders, GameResultTest,
                         ::testing::ValuesIn(client::testing::ORDER_SEEDS));

} // namespace
} // namespace client::ui::game_result
