#include "game_state.hpp"
#include "net/connection.hpp"
#include "support/client_app.hpp"

#include <gtest/gtest.h>

namespace client::net {
namespace {

using client::testing::ClientApp;

class NetworkPluginTest : public ::testing::TestWithParam<std::uint64_t> {
protected:
    [[nodiscard]] bool connected() { return client.test.resource<ConnectionState>()->connected; }
    void set_connected(bool value) {
        client.test.world().resource_mut<ConnectionState>()->connected = value;
    }

    ClientApp client{GetParam()};
};

TEST_P(NetworkPluginTest, StartsWithoutAConnection) {
    client.test.step();
    ASSERT_NE(client.test.resource<ConnectionState>(), nullptr);
    EXPECT_FALSE(connected());
}

TEST(NetworkPluginBuildTest, KeepsAConnectionStateAlreadyPresent) {
    engine::testing::TestApp test;
    test.app().insert_resource(ConnectionState{.connected = true});
    build_client_app(test.app());
    test.step();
    EXPECT_TRUE(test.resource<ConnectionState>()->connected);
}

TEST_P(NetworkPluginTest, DisconnectWithoutAConnectionChangesNothing) {
    client.test.step();
    client.send(DisconnectEvent{});
    client.test.step(2);
    EXPECT_FALSE(connected());
    EXPECT_EQ(client.state(), AppState::MainMenu);
    EXPECT_TRUE(client.test.has_text("Jugar vs Bot"));
}

// The reader must consume each request once: a second look at the same event would undo a
// connection started after it.
TEST_P(NetworkPluginTest, EachDisconnectIsHandledOnce) {
    client.test.step();
    set_connected(true);
    client.send(DisconnectEvent{});
    client.send(DisconnectEvent{});
    client.test.step();
    EXPECT_FALSE(connected());

    set_connected(true);
    client.test.step(3);
    EXPECT_TRUE(connected());
}

// No run condition: the request is handled whichever screen is shown.
TEST_P(NetworkPluginTest, DisconnectIsHandledInEveryState) {
    for (const AppState state : {AppState::MainMenu, AppState::LocalSetup, AppState::LocalGame,
                                 AppState::GameResult, AppState::OnlineMenu}) {
        SCOPED_TRACE(static_cast<int>(state));
        if (state == AppState::LocalGame) {
            // The match is entered with its fleet in place, as "Listo" leaves it.
            client.test.world().insert_resource(game_state::MatchState{});
        }
        client.request(state);
        client.test.step();
        ASSERT_EQ(client.state(), state);
        set_connected(true);
        client.send(DisconnectEvent{});
        client.test.step();
        EXPECT_FALSE(connected());
    }
}

INSTANTIATE_TEST_SUITE_P(ShuffledOrders, NetworkPluginTest,
                         ::testing::ValuesIn(client::testing::ORDER_SEEDS));

} // namespace
} // namespace client::net
