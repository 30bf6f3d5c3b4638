/*
 * Drives the client's network thread against a scripted WebSocket server or a bare TCP listener,
 * and checks message order in both directions, what the client drops without a word, and how a
 * server's end, a failed attempt, a disconnect and destroying the app show in the log and in the
 * channels. Each test connects a NetworkClient to a URL, then waits on the server's view of its
 * connections. The server numbers connections from 0 in the order it accepts them, so a loop that
 * reuses one server uses its case index as the connection id. Log lines are read through
 * LogCapture and net_lines. The last tests poll the process's thread and descriptor counts until
 * they return to where they started.
 */
#include "net/connection.hpp"
#include "net/network_thread.hpp"
#include "support/network_client.hpp"
#include "support/process_stats.hpp"
#include "support/tcp_listener.hpp"

#include <shared/protocol/client_message.hpp>
#include <shared/protocol/serialize.hpp>
#include <shared/protocol/server_message.hpp>

#include <gtest/gtest.h>
#include <netdb.h>
#include <test_server/scripted_server.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace client::net {
namespace {

using namespace std::chrono_literals;
using client::testing::LogCapture;
using client::testing::net_lines;
using client::testing::NetworkClient;
using client::testing::server_message;
using client::testing::TcpListener;
using client::testing::thread_count;
using client::testing::wait_until;
using shared::protocol::ServerMessage;
using test_server::ScriptedOptions;
using test_server::ScriptedServer;

// Starts a default scripted server before each test; a test that needs other options calls
// start_server again, which replaces the held server.
class ScriptedServerTest : public ::testing::Test {
protected:
    // A failed start records a fatal failure but returns only from this helper, leaving `server`
    // as it was.
    void start_server(ScriptedOptions options = {}) {
        auto started = ScriptedServer::start(std::move(options));
        ASSERT_TRUE(started) << started.error();
        server = std::move(*started);
    }
    void SetUp() override { start_server(); }

    // A fixture member, so it is destroyed after every NetworkClient declared in the test body:
    // each client's connection ends while its server still runs.
    std::unique_ptr<ScriptedServer> server;
};

using MessageFlowTest = ScriptedServerTest;

// Messages sent before the network thread exists, and while it connects, go out first and in
// the order sent, once the connection is open.
TEST_F(MessageFlowTest, MessagesQueuedBeforeTheConnectionOpensGoFirstInOrder) {
    NetworkClient client;
    // The real connector is held back until the first message waits in the channel.
    const NetworkConnector network = make_network_connector();
    std::optional<ConnectionEnds> held;
    client.app.test.world().insert_resource(
        NetworkConnector{[&held](ConnectionEnds ends) { held = std::move(ends); }});
    client.connect(server->url());
    ASSERT_TRUE(held);

    // Queued while no network thread exists; it must still be the first frame the server sees.
    client.sender().send_hello("Ana");
    // Only now does a network thread run, with the Hello already waiting in its outgoing channel.
    network.start(std::move(*held));
    client.sender().send_message(shared::protocol::ReadyUp{});
    client.sender().send_message(shared::protocol::Fire{.x = 3, .y = 9});

    // Waits until connection 0 has three text frames. They are compared in the order the server
    // got them, and the Hello carries the client version that send_hello adds.
    ASSERT_TRUE(server->wait_for_received(0, 3, 3s));
    EXPECT_EQ(server->received(0),
              (std::vector<std::string>{
                  R"({"type":"Hello","data":{"nickname":"Ana","client_version":"1.0.0"}})",
                  R"({"type":"ReadyUp"})", R"({"type":"Fire","data":{"x":3,"y":9}})"}));
    // The open connection logs its URL exactly once, even though messages were queued before it.
    EXPECT_EQ(net_lines("INFO", "Conectado al servidor: " + server->url()), 1U);
}

TEST_F(MessageFlowTest, MessagesSentAfterTheConnectionOpensArriveInOrder) {
    NetworkClient client;
    client.connect(server->url());
    ASSERT_TRUE(server->wait_for_connections(1, 3s));
    std::vector<std::string> expected;
    // Ten Fire messages with distinct x, so any reordering changes the list. The expected strings
    // come from the client's own serializer, so only order is under test, not format.
    for (std::uint64_t x = 0; x < 10; ++x) {
        client.sender().send_message(shared::protocol::Fire{.x = x, .y = 0});
        expected.push_back(
            shared::protocol::serialize_client_message(shared::protocol::Fire{.x = x, .y = 0}));
    }
    ASSERT_TRUE(server->wait_for_received(0, expected.size(), 3s));
    EXPECT_EQ(server->received(0), expected);
}

TEST_F(MessageFlowTest, ABurstOfServerMessagesArrivesInOrder) {
    NetworkClient client;
    client.connect(server->url());
    ASSERT_TRUE(server->wait_for_connections(1, 3s));
    // Three text frames in one batch; receive(3) must give them parsed, in the order sent.
    server->send_texts(0, {R"({"type":"QueueStatus","data":{"position":3}})",
                           R"({"type":"Turn","data":{"your_turn":true}})", R"({"type":"Pong"})"});
    EXPECT_EQ(client.receive(3),
              (std::vector<ServerMessage>{shared::protocol::QueueStatus{.position = 3},
                                          shared::protocol::Turn{.your_turn = true},
                                          shared::protocol::Pong{}}));
}

// What is not a server message in a text frame goes without a word, and so does every binary
// frame, even one that holds a valid message; the connection goes on.
TEST_F(MessageFlowTest, WhatIsNotAServerTextIsDroppedSilently) {
    NetworkClient client;
    client.connect(server->url());
    ASSERT_TRUE(server->wait_for_connections(1, 3s));
    // Four frames that must be dropped before the two valid ones: text that is not JSON, an
    // unknown type, a binary frame with a valid body, and an empty text.
    server->send_text(0, "esto no es JSON");
    server->send_text(0, R"({"type":"Teleport","data":{"x":1}})");
    server->send_binary(0, R"({"type":"Turn","data":{"your_turn":false}})");
    server->send_text(0, "");
    server->send_text(0, R"({"type":"Turn","data":{"your_turn":true}})");
    server->send_text(0, R"({"type":"Pong"})");

    EXPECT_EQ(client.receive(2),
              (std::vector<ServerMessage>{shared::protocol::Turn{.your_turn = true},
                                          shared::protocol::Pong{}}));
    // Dropping leaves no net line at ERROR, WARN or DEBUG.
    EXPECT_EQ(net_lines("ERROR") + net_lines("WARN") + net_lines("DEBUG"), 0U);
    EXPECT_EQ(net_lines("INFO"), 1U) << "only the connection's own line";
}

TEST_F(MessageFlowTest, RequestCarriesTheTargetAndTheHostWithItsPort) {
    struct Case {
        const char* name;
        std::string host;
        std::string target;
        std::string expected_target;
    };
    // One new connection per case, with the case index as its id. An empty target becomes "/", and
    // a bare query gets "/" put before it.
    const Case cases[] = {
        {"path and query unchanged", "127.0.0.1", "/juego/sala?id=3&nombre=a%20b",
         "/juego/sala?id=3&nombre=a%20b"},
        {"no path", "127.0.0.1", "", "/"},
        {"query without a path", "127.0.0.1", "?sala=7", "/?sala=7"},
    };
    std::size_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkClient client;
        client.connect(server->url(c.host, c.target));
        ASSERT_TRUE(server->wait_for_connections(id + 1, 3s));
        EXPECT_EQ(server->request_target(id), c.expected_target);
        // The Host header is the host, a colon and the server's actual port, in every case.
        EXPECT_EQ(server->host_header(id), c.host + ":" + std::to_string(server->port()));
        ++id;
    }
}

using ServerEndTest = ScriptedServerTest;

TEST_F(ServerEndTest, ACloseRightAfterTheHandshakeConnectsThenDisconnects) {
    // Replaces the fixture's server with one that closes each connection as soon as the handshake
    // is done.
    start_server({.close_after_handshake = true});
    NetworkClient client;
    client.connect(server->url());
    ASSERT_TRUE(client.wait_for_end());

    // Keeps only net lines, cut at the module tag so that timestamps and levels before it do not
    // matter. There must be exactly the connect line and then the disconnect line.
    std::vector<std::string> net;
    for (const std::string& line : LogCapture::instance().lines()) {
        if (line.find(" client::net: ") != std::string::npos) {
            net.push_back(line.substr(line.find(" client::net: ")));
        }
    }
    EXPECT_EQ(net,
              (std::vector<std::string>{" client::net: Conectado al servidor: " + server->url(),
                                        " client::net: Desconectado del servidor"}));
}

// However the server ends the connection, the messages it sent before still arrive, then the
// main loop learns that nothing more comes, and every later send says it was not sent.
TEST_F(ServerEndTest, TheServersEndReachesBothChannels) {
    struct Case {
        const char* name;
        // A pointer to a ScriptedServer member, so that one loop body tries both a WebSocket close
        // and a dropped socket.
        void (ScriptedServer::*end)(std::size_t);
    };
    const Case cases[] = {{"close", &ScriptedServer::close}, {"drop", &ScriptedServer::drop}};
    std::size_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so net_lines counts only this connection's lines.
        LogCapture::instance().clear();
        NetworkClient client;
        client.connect(server->url());
        ASSERT_TRUE(server->wait_for_connections(id + 1, 3s));
        server->send_text(id, R"({"type":"Turn","data":{"your_turn":true}})");
        ((*server).*c.end)(id);

        std::vector<ServerMessage> received;
        // `received` collects what arrived before the end, which must be the single Turn sent just
        // ahead of it.
        ASSERT_TRUE(client.wait_for_end(3s, &received));
        EXPECT_EQ(received, std::vector<ServerMessage>{shared::protocol::Turn{.your_turn = true}});
        EXPECT_EQ(net_lines("INFO", "Desconectado del servidor"), 1U);

        // The sender still exists after the end. Each of the two sends fails and logs its own
        // ERROR line.
        client.sender().send_message(shared::protocol::ReadyUp{});
        client.sender().send_hello("Ana");
        EXPECT_EQ(net_lines("ERROR", "Error enviando mensaje: sending on a disconnected channel"),
                  2U);
        ++id;
    }
}

// The thread's end is the only news the main loop gets of a failed attempt: one ERROR line,
// no INFO line, and sends that say they were not sent.
TEST(ConnectionFailureTest, AFailedAttemptLogsOneErrorAndNothingElse) {
    // Binds a port, then closes the listener, so the first case can connect to a port where
    // nothing listens.
    TcpListener closed;
    const std::uint16_t refused_port = closed.port();
    ASSERT_NE(refused_port, 0);
    closed.close();

    struct Case {
        const char* name;
        std::string url;
        std::string reason;
    };
    // Each case fails before any WebSocket exists: a refused TCP connect, an empty URL, a scheme
    // other than ws, and a port over 65535. Each reason must appear once in the log.
    const Case cases[] = {
        {"refused port", "ws://127.0.0.1:" + std::to_string(refused_port) + "/ws",
         "Connection refused"},
        {"empty URL", "", "empty URL"},
        {"another scheme", "http://127.0.0.1/ws", "unsupported scheme"},
        {"malformed port", "ws://127.0.0.1:70000/ws", "between 1 and 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkClient client;
        client.connect(c.url);
        ASSERT_TRUE(client.wait_for_end());
        EXPECT_EQ(net_lines("ERROR", "Error conectando: "), 1U);
        EXPECT_EQ(LogCapture::instance().count_containing(c.reason), 1U);
        // No INFO line, because the client never reported a connection.
        EXPECT_EQ(net_lines("INFO"), 0U);

        client.sender().send_message(shared::protocol::ReadyUp{});
        // A send after the failed attempt logs exactly one ERROR line.
        EXPECT_EQ(net_lines("ERROR", "Error enviando mensaje: "), 1U);
    }
}

TEST(ConnectionFailureTest, AHostThatDoesNotResolveLogsOneError) {
    constexpr const char* HOST = "vantorel.invalid";
    // The test is skipped unless the system resolver refuses this host within a second, so it
    // needs no network and does not wait on a slow lookup.
    const auto before = std::chrono::steady_clock::now();
    addrinfo* found = nullptr;
    const int answer = ::getaddrinfo(HOST, "80", nullptr, &found);
    // Frees the list only if getaddrinfo returned one.
    if (found != nullptr) {
        ::freeaddrinfo(found);
    }
    if (answer == 0 || std::chrono::steady_clock::now() - before > 1s) {
        GTEST_SKIP() << "this machine's resolver does not refuse " << HOST << " at once";
    }

    NetworkClient client;
    client.connect(std::string("ws://") + HOST + "/ws");
    ASSERT_TRUE(client.wait_for_end());
    EXPECT_EQ(net_lines("ERROR", std::string("Error conectando: resolving ") + HOST), 1U);
    // The resolver's error is the only ERROR line, and there is no INFO line.
    EXPECT_EQ(net_lines("ERROR"), 1U);
    EXPECT_EQ(net_lines("INFO"), 0U);
}

// The main loop dropping its ends closes the connection and ends its thread, whether the
// server answers the close or not.
TEST(DisconnectTest, ADisconnectClosesTheConnectionAndEndsTheThread) {
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent server" : "live server");
        // A new server per case, so connection 0 is always this case's connection.
        auto server = ScriptedServer::start({.silent = silent});
        ASSERT_TRUE(server) << server.error();
        NetworkClient client;
        // Counted once the client exists, so only the network thread's own start and end change
        // the count.
        const std::size_t threads_before = thread_count();
        client.connect((*server)->url());
        ASSERT_TRUE((*server)->wait_for_connections(1, 3s));
        // Waiting for the client's own connect line makes the disconnect close an open connection
        // rather than abandon an attempt.
        ASSERT_TRUE(LogCapture::instance().wait_for("Conectado al servidor", 3s));

        client.disconnect();
        EXPECT_TRUE(wait_until([&] { return thread_count() == threads_before; }, 2s));
        // The server records the close before it sees the socket go.
        EXPECT_TRUE((*server)->wait_for_closed(0, 2s));
        // The server got a close frame from the client, not only a socket that went away.
        EXPECT_TRUE((*server)->close_received(0));
        EXPECT_EQ(net_lines("INFO", "Desconectado del servidor"), 1U);
    }
}

TEST(DisconnectTest, ADisconnectWhileConnectingEndsTheAttemptWithoutAWord) {
    TcpListener listener; // completes the TCP connect, never answers the handshake
    ASSERT_NE(listener.port(), 0);
    NetworkClient client;
    const std::size_t threads_before = thread_count();
    client.connect("ws://127.0.0.1:" + std::to_string(listener.port()) + "/ws");
    // The TCP connect is done, so the client now waits in a handshake that never comes.
    ASSERT_TRUE(listener.wait_for_client(3s));

    client.disconnect();
    EXPECT_TRUE(wait_until([&] { return thread_count() == threads_before; }, 2s));
    // Abandoning an attempt logs nothing from the net module, not even an error.
    EXPECT_EQ(LogCapture::instance().count_containing(" client::net: "), 0U);
}

TEST(DisconnectTest, ManyConnectionsLeaveNoThreadOrDescriptorBehind) {
    auto server = ScriptedServer::start();
    ASSERT_TRUE(server) << server.error();
    NetworkClient client;
    const std::size_t threads_before = thread_count();
    const std::size_t fds_before = client::testing::open_fd_count();
    // In even cycles the test waits for the server to accept before disconnecting. Cycle n then
    // waits for n/2 + 1 connections, for example 3 at cycle 4. Odd cycles disconnect at once,
    // possibly mid-handshake.
    for (std::size_t cycle = 0; cycle < 100; ++cycle) {
        client.connect((*server)->url());
        // Every other connection is dropped while it is still being made.
        if (cycle % 2 == 0) {
            ASSERT_TRUE((*server)->wait_for_connections(cycle / 2 + 1, 3s));
        }
        client.disconnect();
    }
    // Threads and descriptors may go only after disconnect() returns, so both counts are polled
    // together for up to three seconds.
    EXPECT_TRUE(wait_until(
        [&] {
            return thread_count() == threads_before &&
                   client::testing::open_fd_count() == fds_before;
        },
        3s))
        << thread_count() << " threads against " << threads_before << ", "
        << client::testing::open_fd_count() << " descriptors against " << fds_before;
}

// Leaving the program with a connection open joins its thread before the world is gone, and
// no sooner than the connection is closed or abandoned.
TEST(TeardownTest, DestroyingTheAppJoinsEveryNetworkThread) {
    struct Case {
        const char* name;
        ScriptedOptions options;
    };
    const Case cases[] = {{"live server", {}}, {"silent server", {.silent = true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = ScriptedServer::start(c.options);
        ASSERT_TRUE(server) << server.error();
        const std::size_t threads_before = thread_count();
        // Held by pointer so that reset() destroys the app at a chosen moment that can be timed.
        auto client = std::make_unique<NetworkClient>();
        client->connect((*server)->url());
        ASSERT_TRUE((*server)->wait_for_connections(1, 3s));
        // Open on the client's side too: before that, the end abandons an attempt instead.
        ASSERT_TRUE(LogCapture::instance().wait_for("Conectado al servidor", 3s));

        const auto before = std::chrono::steady_clock::now();
        // Destroying the app must return within two seconds, even from a server that never answers
        // the close.
        client.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
        // Checked at once, not polled: the network thread must already be joined when reset()
        // returns.
        EXPECT_EQ(thread_count(), threads_before);
        EXPECT_TRUE((*server)->wait_for_closed(0, 2s));
        EXPECT_TRUE((*server)->close_received(0));
    }
}

TEST(TeardownTest, DestroyingTheAppAbandonsAnAttemptUnderWay) {
    TcpListener listener;
    ASSERT_NE(listener.port(), 0);
    const std::size_t threads_before = thread_count();
    auto client = std::make_unique<NetworkClient>();
    client->connect("ws://127.0.0.1:" + std::to_string(listener.port()) + "/ws");
    // The handshake never comes, so destroying the app must abandon the attempt rather than wait
    // on it.
    ASSERT_TRUE(listener.wait_for_client(3s));

    const auto before = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    EXPECT_EQ(thread_count(), threads_before);
}

} // namespace
} // namespace client::net
