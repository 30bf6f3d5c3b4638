// The online screens over the real network client against servers that do not play fair: one
// that accepts the connection and then says nothing must not hold the player in the queue, and
// one that floods must neither freeze the screens nor fill the memory.
#include "net/connection.hpp"
#include "net/network_thread.hpp"
#include "states.hpp"
#include "support/client_app.hpp"
#include "support/log_capture.hpp"
#include "support/tcp_listener.hpp"
#include "ui/main_menu.hpp"
#include "ui/online_menu.hpp"
#include "ui/online_queue.hpp"

#include <engine/testing/scoped_env.hpp>

#include <gtest/gtest.h>
#include <test_server/scripted_server.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace client::ui {
namespace {

using namespace std::chrono_literals;
using client::testing::ClientApp;
using client::testing::LogCapture;
using client::testing::TcpListener;

/// Runs frames, as the window would while it waits, until `done` holds or `bound` has passed.
bool step_until(ClientApp& client, const std::function<bool()>& done,
                std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
        client.test.step();
    }
    return true;
}

/// The scheme of the URL; with wss the TLS handshake is the step that stalls, with ws the
/// WebSocket handshake.
class OnlineStalledServerTest : public ::testing::TestWithParam<std::string> {
protected:
    OnlineStalledServerTest() {
        LogCapture::instance().clear();
        client.test.world().insert_resource(net::make_network_connector({.attempt = 400ms}));
    }

    ClientApp client{1};
};

// A server that accepts and never answers: the attempt fails at its deadline, the player is back
// on the online menu with the connection-lost line, and the next search is a new connection.
TEST_P(OnlineStalledServerTest, TheAttemptEndsAndTheNextSearchConnectsAnew) {
    TcpListener server;
    ASSERT_NE(server.port(), 0);
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    const engine::testing::ScopedEnv url("SERVER_URL", GetParam() + "://" + address + "/ws");
    client.test.step();
    client.test.click<main_menu::PlayOnlineButton>();
    client.test.click<online_menu::SearchButton>();
    client.test.step();
    ASSERT_EQ(client.state(), AppState::OnlineQueue);
    ASSERT_TRUE(client.test.has_text("Conectando..."));
    ASSERT_TRUE(server.accept_client(3s));

    ASSERT_TRUE(step_until(
        client, [&] { return client.state() == AppState::OnlineMenu; }, 5s));
    EXPECT_TRUE(client.test.has_text("Sin conexion con el servidor"));
    const std::string step = GetParam() == "wss" ? "TLS handshake with 127.0.0.1"
                                                 : "WebSocket handshake with " + address;
    EXPECT_EQ(LogCapture::instance().count("ERROR", "client::net",
                                           "Error conectando: " + step + ": timed out"),
              1U);
    EXPECT_EQ(LogCapture::instance().count_containing("ERROR"), 1U);
    EXPECT_EQ(
        LogCapture::instance().count("WARN", "client::net", "Conexion con el servidor perdida"),
        1U);

    client.test.click<online_menu::SearchButton>();
    EXPECT_TRUE(server.accept_client(3s)) << "no new connection";
    client.test.step();
    EXPECT_EQ(client.state(), AppState::OnlineQueue);
}

INSTANTIATE_TEST_SUITE_P(Schemes, OnlineStalledServerTest, ::testing::Values("ws", "wss"),
                         [](const auto& scheme) { return scheme.param; });

// A server that sends as fast as it can: each frame applies at most 256 messages, at most 1,024
// wait for the main loop, the queue screen follows the positions, and "Cancelar" answers in the
// next frame.
TEST(OnlineFloodingServerTest, TheScreensKeepUpAndWhatWaitsStaysBounded) {
    constexpr std::size_t FLOOD = 100'000;
    auto server = test_server::ScriptedServer::start();
    ASSERT_TRUE(server) << server.error();
    const engine::testing::ScopedEnv url("SERVER_URL", (*server)->url());
    LogCapture::instance().clear();
    ClientApp client(1);
    client.test.step();
    client.test.click<main_menu::PlayOnlineButton>();
    client.test.click<online_menu::SearchButton>();
    ASSERT_TRUE((*server)->wait_for_connections(1, 3s));
    std::vector<std::string> flood;
    flood.reserve(FLOOD);
    for (std::size_t i = 0; i < FLOOD; ++i) {
        flood.push_back(R"({"type":"QueueStatus","data":{"position":)" + std::to_string(i) + "}}");
    }
    (*server)->send_texts(0, std::move(flood));

    const auto waiting = [&client] {
        return client.test.resource<net::NetworkReceiver>()->channel.take(0).left;
    };
    std::size_t applied = 0;
    std::string last_line;
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        // Time for the network thread to read more than a frame takes.
        std::this_thread::sleep_for(5ms);
        EXPECT_LE(waiting(), 1024U);
        LogCapture::instance().clear();
        client.test.step();
        const std::size_t now = LogCapture::instance().count_containing("Mensaje del servidor");
        EXPECT_LE(now, 256U);
        ASSERT_EQ(client.state(), AppState::OnlineQueue);
        // A position is shown in the frame that applies it or in the next.
        const auto shows = [&client](std::size_t count) {
            return client.test.has_text(
                count == 0 ? "Conectando..." : "Posicion en cola: " + std::to_string(count - 1));
        };
        EXPECT_TRUE(now == 0 || shows(applied + now) || shows(applied)) << applied + now;
        applied += now;
    }
    EXPECT_GT(applied, 256U) << "the flood stopped after one frame";
    EXPECT_LT(applied, FLOOD) << "the flood must still be running";

    client.test.click<online_queue::CancelButton>();
    EXPECT_EQ(client.state(), AppState::OnlineMenu);
}

} // namespace
} // namespace client::ui
