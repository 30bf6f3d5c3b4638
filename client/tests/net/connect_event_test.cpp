/*
 * Tests how the client app handles `ConnectEvent` and `DisconnectEvent` with a network double
 * standing in for the network side. The double records each connection, with its URL and
 * server-side channel end. The tests check three things: the `connected` flag of
 * `ConnectionState`, whether the `NetworkSender` and `NetworkReceiver` resources exist, and the
 * connections the double saw. The first frame is stepped in `SetUp`, before any event is sent.
 */
#include "net/connection.hpp"
#include "support/client_app.hpp"
#include "support/network_double.hpp"

#include <shared/protocol/client_message.hpp>
#include <shared/protocol/server_message.hpp>

#include <gtest/gtest.h>

namespace client::net {
namespace {

using client::testing::ClientApp;
using client::testing::NetworkDouble;
using shared::protocol::ClientMessage;
using shared::protocol::ReadyUp;

class ConnectEventTest : public ::testing::TestWithParam<std::uint64_t> {
protected:
    // One frame before any event, so the app's systems are running when the first request arrives.
    void SetUp() override { client.test.step(); }

    [[nodiscard]] bool connected() { return client.test.resource<ConnectionState>()->connected; }
    [[nodiscard]] bool has_ends() {
        return client.test.resource<NetworkSender>() != nullptr &&
               client.test.resource<NetworkReceiver>() != nullptr;
    }

    // Declared before `network`, so the app exists when the double is built on it.
    ClientApp client{GetParam()};
    NetworkDouble network{client.test.app()};
};

// Two requests in the same frame: only the first opens a connection, and it keeps the first URL.
TEST_P(ConnectEventTest, TwoRequestsInOneFrameStartOneConnection) {
    client.send(ConnectEvent{"ws://uno"});
    client.send(ConnectEvent{"ws://dos"});
    client.test.step();
    EXPECT_TRUE(connected());
    EXPECT_TRUE(has_ends());
    ASSERT_EQ(network.connection_count(), 1U);
    EXPECT_EQ(network.connection().url, "ws://uno");
}

// The ends join the two sides: what the loop sends reaches the server's side and back.
TEST_P(ConnectEventTest, TheMainLoopsEndsReachTheNetworkSide) {
    client.send(ConnectEvent{"ws://servidor"});
    client.test.step();
    ASSERT_TRUE(has_ends());
    client.test.resource<NetworkSender>()->send_message(ReadyUp{});
    // What the app's sender sends is exactly what the network double reads on its side.
    EXPECT_EQ(network.take_sent(), std::vector<ClientMessage>{ReadyUp{}});
}

TEST_P(ConnectEventTest, ARequestWhileConnectedIsIgnoredUntilADisconnect) {
    client.send(ConnectEvent{"ws://uno"});
    client.test.step();
    client.send(ConnectEvent{"ws://dos"});
    // Two more frames, and the request made while connected still adds no connection.
    client.test.step(2);
    EXPECT_EQ(network.connection_count(), 1U);

    client.send(DisconnectEvent{});
    client.test.step();
    EXPECT_FALSE(connected());
    // After a disconnect, the flag is false and both end resources are removed.
    EXPECT_FALSE(has_ends());
    // The first connection's server side learns that the client is gone.
    EXPECT_FALSE(network.connection(0).to_client->is_connected());

    client.send(ConnectEvent{"ws://tres"});
    client.test.step();
    ASSERT_EQ(network.connection_count(), 2U);
    EXPECT_EQ(network.connection().url, "ws://tres");
    // A new request after the disconnect opens a second connection with its own URL.
    EXPECT_TRUE(has_ends());
}

INSTANTIATE_TEST_SUITE_P(ShuffledOrders, ConnectEventTest,
                         ::testing::ValuesIn(client::testing::ORDER_SEEDS));

// With the connector resource removed before the first frame, a request is still accepted. The
// receiver resource exists, and its first receive already reports the disconnect.
TEST(ConnectEventWithoutConnectorTest, AnAcceptedConnectionWithNoNetworkSideEndsAtOnce) {
    ClientApp client{1};
    client.test.world().remove_resource<NetworkConnector>();
    client.test.step();
    client.send(ConnectEvent{"ws://nadie"});
    client.test.step();
    const NetworkReceiver* receiver = client.test.resource<NetworkReceiver>();
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver->channel.try_receive(), tl::make_unexpected(ReceiveError::Disconnected));
}

} // namespace
} // namespace client::net
