#include "game_state.hpp"
#include "net/connection.hpp"
#include "states.hpp"
#include "support/online_screens.hpp"
#include "ui/common.hpp"
#include "ui/online_menu.hpp"
#include "ui/online_queue.hpp"

#include <engine/ui/components.hpp>
#include <shared/protocol/client_message.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace client::ui::online_queue {
namespace {

namespace eui = engine::ui;
using client::testing::count_of;
using client::testing::hello;
using shared::protocol::CancelQueue;
using shared::protocol::ClientMessage;
using shared::protocol::Hello;

class OnlineQueueTest : public client::testing::OnlineScreenTest {
protected:
    /// "Buscar Partida": the queue's first frame has run when this returns.
    void search() {
        client.test.click<online_menu::SearchButton>();
        ASSERT_EQ(client.state(), AppState::OnlineQueue);
    }
    [[nodiscard]] const ConnectionAttempted* attempted() {
        return client.test.resource<ConnectionAttempted>();
    }
};

TEST_P(OnlineQueueTest, ShowsConnectingFromTheFirstFrameThenThePlaceInTheQueue) {
    search();
    EXPECT_TRUE(client.test.has_text("Buscando Partida"));
    EXPECT_EQ(text_of<QueueStatusText>(), "Conectando...");
    EXPECT_FALSE(client.test.has_text("Buscando oponente..."));

    const eui::Rect status = client.test.rect_of<QueueStatusText>();
    const eui::Rect cancel = client.test.rect_of<CancelButton>();
    EXPECT_EQ(cancel.width, 200);
    EXPECT_EQ(cancel.height, 50);
    EXPECT_FLOAT_EQ(cancel.y - status.bottom(), 50);
    EXPECT_EQ(client.test.background(client.test.find_one<CancelButton>()), palette::RED);

    // Without an answer the line waits as long as the player does.
    client.test.step(10);
    EXPECT_EQ(text_of<QueueStatusText>(), "Conectando...");
    for (const std::uint64_t position : {3U, 0U, 12U}) {
        SCOPED_TRACE(position);
        server_writes_online().queue_position = position;
        client.test.step();
        EXPECT_EQ(text_of<QueueStatusText>(), "Posicion en cola: " + std::to_string(position));
    }
}

// Entered while no connection has been started, the queue asks for one itself, with the URL of
// the environment, and signs in once when the sending end appears.
TEST_P(OnlineQueueTest, AsksForTheConnectionItselfAndSignsInOnce) {
    server_writes_online().nickname = "Zoe";
    client.request(AppState::OnlineQueue);
    client.test.step(4);
    ASSERT_EQ(network.connection_count(), 1U);
    EXPECT_EQ(network.connection().url, SERVER);
    EXPECT_EQ(sent(), std::vector<ClientMessage>{hello("Zoe")});
    ASSERT_NE(attempted(), nullptr);
    EXPECT_TRUE(attempted()->hello_sent);
}

TEST_P(OnlineQueueTest, CancelBeforeTheSendingEndExistsSendsNothing) {
    // A connection counted as started whose ends are not in place yet.
    client.test.world().resource_mut<net::ConnectionState>()->connected = true;
    search();
    client.test.step(3);
    ASSERT_NE(attempted(), nullptr);
    EXPECT_FALSE(attempted()->hello_sent);
    client.test.click<CancelButton>();
    EXPECT_EQ(client.state(), AppState::OnlineMenu);
    EXPECT_EQ(attempted(), nullptr);
    EXPECT_EQ(network.connection_count(), 0U);
    EXPECT_TRUE(connect_requests().empty());
}

TEST_P(OnlineQueueTest, CancelAfterTheSignInLeavesTheQueueAndKeepsTheConnection) {
    search();
    client.test.step();
    EXPECT_EQ(count_of<Hello>(sent()), 1U);
    ASSERT_TRUE(attempted()->hello_sent);

    client.test.click<CancelButton>();
    EXPECT_EQ(sent(), std::vector<ClientMessage>{CancelQueue{}});
    EXPECT_EQ(client.state(), AppState::OnlineMenu);
    EXPECT_TRUE(client.test.has_text("Juego Online"));
    EXPECT_EQ(attempted(), nullptr);
    EXPECT_TRUE(connected());
    EXPECT_TRUE(has_sender());
    EXPECT_EQ(client.disconnects(), 0);
    EXPECT_TRUE(network.connection().to_client->is_connected());

    // The next visit starts over and signs in again, over the same connection.
    search();
    EXPECT_EQ(count_of<Hello>(sent()), 2U);
    EXPECT_TRUE(attempted()->hello_sent);
    client.test.step(3);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(network.connection_count(), 1U);
}

INSTANTIATE_TEST_SUITE_P(ShuffledOrders, OnlineQueueTest,
                         ::testing::ValuesIn(client::testing::ORDER_SEEDS));

} // namespace
} // namespace client::ui::online_queue
