/*
 * Checks NetworkSender on a bare channel: send_hello fills in the client version, and a send whose
 * receiving end is gone logs one ERROR per message. It also checks that a DisconnectEvent removes
 * both network resources, clears the connected flag and disconnects both channels. DisconnectTest
 * runs once per seed in ORDER_SEEDS, so the result must hold whatever order the app's systems run
 * in.
 */
#include "net/connection.hpp"
#include "support/client_app.hpp"
#include "support/log_capture.hpp"

#include <shared/protocol/client_message.hpp>

#include <gtest/gtest.h>

namespace client::net {
namespace {

using client::testing::LogCapture;
using shared::protocol::ClientMessage;
using shared::protocol::Hello;
using shared::protocol::ReadyUp;

class NetworkSenderTest : public ::testing::Test {
protected:
    // Clears the shared log capture, so each test counts only its own lines.
    void SetUp() override { LogCapture::instance().clear(); }
};

TEST_F(NetworkSenderTest, SendHelloQueuesTheNicknameAndTheClientVersion) {
    auto [sender, outgoing] = make_channel<ClientMessage>();
    const NetworkSender network{std::move(sender)};
    network.send_hello("Jugador");
    // An empty nickname is queued as it is; send_hello does not turn it away.
    network.send_hello("");
    EXPECT_EQ(outgoing.try_receive(),
              ClientMessage(Hello{.nickname = "Jugador", .client_version = "1.0.0"}));
    EXPECT_EQ(outgoing.try_receive(),
              ClientMessage(Hello{.nickname = "", .client_version = "1.0.0"}));
    // Queuing a message logs nothing.
    EXPECT_EQ(LogCapture::instance().lines().size(), 0U);
}

TEST_F(NetworkSenderTest, SendAfterTheNetworkSideIsGoneLogsOneErrorPerMessage) {
    auto [sender, outgoing] = make_channel<ClientMessage>();
    const NetworkSender network{std::move(sender)};
    { [[maybe_unused]] const auto gone = std::move(outgoing); }
    network.send_message(ReadyUp{});
    network.send_hello("Rival");
    EXPECT_EQ(
        LogCapture::instance().count("ERROR", "client::net",
                                     "Error enviando mensaje: sending on a disconnected channel"),
        2U);
}

class DisconnectTest : public ::testing::TestWithParam<std::uint64_t> {
protected:
    // Builds the app with this instance's order seed.
    client::testing::ClientApp client{GetParam()};
};

// Dropping the two ends is the signal the network thread waits for.
TEST_P(DisconnectTest, DisconnectDropsBothChannelEnds) {
    client.test.step();
    auto [sender, outgoing] = make_channel<ClientMessage>();
    auto [incoming, receiver] = make_channel<shared::protocol::ServerMessage>();
    client.test.world().insert_resource(NetworkSender{std::move(sender)});
    client.test.world().insert_resource(NetworkReceiver{std::move(receiver)});
    // Marked connected, so the test shows that the event clears the flag.
    client.test.world().resource_mut<ConnectionState>()->connected = true;

    client.send(DisconnectEvent{});
    client.test.step();
    EXPECT_EQ(client.test.resource<NetworkSender>(), nullptr);
    EXPECT_EQ(client.test.resource<NetworkReceiver>(), nullptr);
    EXPECT_FALSE(client.test.resource<ConnectionState>()->connected);
    // With the NetworkSender resource gone, its channel's receiving side reports Disconnected.
    EXPECT_EQ(outgoing.try_receive(), tl::make_unexpected(ReceiveError::Disconnected));
    // The network side's end of the server channel sees that the receiver resource was dropped.
    EXPECT_FALSE(incoming.is_connected());
}

INSTANTIATE_TEST_SUITE_P(ShuffledOrders, DisconnectTest,
                         ::testing::ValuesIn(client::testing::ORDER_SEEDS));

} // namespace
} // namespace client::net
