/*
 * Tests ScriptedServer, a WebSocket server that each test drives by connection index, against a
 * BeastProbe client. The fixture starts a server, connects one probe and waits until the server
 * counts it, so tests can address that client as connection 0 and later clients by the order they
 * connect. The tests check the order and framing of sends and what the server records per
 * connection: messages, request target, Host header and close frames. They also cover close, drop
 * and destruction, the option flags and, in a parameterised suite, how client reads fail on
 * oversized, invalid or unframed data. Every wait is bounded by BOUND, so a missing event fails
 * the test instead of hanging it.
 */
#include "beast_probe.hpp"

#include <gtest/gtest.h>
#include <test_server/scripted_server.hpp>

#include <string>
#include <vector>

namespace test_server {
namespace {

using testing::BeastProbe;
using testing::BOUND;
namespace websocket = boost::beast::websocket;

// Records a non-fatal failure with the error text and returns nullptr, so callers must check the
// result; a fatal ASSERT cannot be used here because gtest allows it only in functions returning
// void.
std::unique_ptr<ScriptedServer> start_server(ScriptedOptions options = {}) {
    auto server = ScriptedServer::start(std::move(options));
    EXPECT_TRUE(server.has_value()) << server.error();
    return server ? std::move(*server) : nullptr;
}

/// A scripted server with one probe connected to it as connection 0.
class ScriptedServerTest : public ::testing::Test {
protected:
    // Order matters. The server must be up before the probe can dial its port. The wait for one
    // connection makes sure the server has registered connection 0 before a test sends to it,
    // since sends to a connection not yet open are ignored. read_limit goes to the probe
    // unchanged; 0 keeps Beast's default.
    void connect(ScriptedOptions options = {}, std::size_t read_limit = 0) {
        server_ = start_server(std::move(options));
        ASSERT_NE(server_, nullptr);
        probe_ = std::make_unique<BeastProbe>(read_limit);
        ASSERT_FALSE(probe_->connect(server_->port()));
        ASSERT_TRUE(server_->wait_for_connections(1, BOUND));
    }

    // Declared before probe_, so it is destroyed after the probe: members are destroyed in reverse
    // order.
    std::unique_ptr<ScriptedServer> server_;
    std::unique_ptr<BeastProbe> probe_;
};

// Sends of different kinds go out in call order, and send_texts yields one text frame per element
// rather than one joined frame.
TEST_F(ScriptedServerTest, BurstArrivesInCallOrderOneTextFrameEach) {
    connect();
    server_->send_text(0, "primero");
    server_->send_texts(0, {"a", "b", "c"});
    server_->send_binary(0, std::string("\x00\x01", 2));
    server_->send_text(0, "ultimo");
    // Each literal is copied into a std::string, so EXPECT_EQ compares contents rather than
    // pointers.
    for (const std::string expected : {"primero", "a", "b", "c"}) {
        const auto read = probe_->read();
        ASSERT_FALSE(read.error) << read.error.message();
        EXPECT_TRUE(read.text);
        EXPECT_EQ(read.payload, expected);
    }
    const auto binary = probe_->read();
    EXPECT_FALSE(binary.text);
    EXPECT_EQ(binary.payload, std::string("\x00\x01", 2));
    EXPECT_EQ(probe_->read().payload, "ultimo");
}

// A long burst checks that no message is split, merged or reordered; ASSERT_EQ stops at the first
// mismatch instead of reporting thousands.
TEST_F(ScriptedServerTest, TenThousandMessagesArriveWholeAndInOrder) {
    connect();
    std::vector<std::string> texts;
    for (int i = 0; i < 10'000; ++i) {
        texts.push_back("{\"n\":" + std::to_string(i) + "}");
    }
    server_->send_texts(0, texts);
    for (const auto& expected : texts) {
        const auto read = probe_->read();
        ASSERT_FALSE(read.error) << read.error.message();
        ASSERT_EQ(read.payload, expected);
    }
}

// Indices follow connection order: the fixture's probe is 0 and `second` is 1. Writes interleaved
// across the two clients must still be recorded per connection, in order.
TEST_F(ScriptedServerTest, RecordsWhatEachClientSentWithItsTargetAndHost) {
    connect();
    BeastProbe second;
    ASSERT_FALSE(second.connect(server_->port(), "juego.example:8443", "/ws?sala=2&x=%20"));
    ASSERT_TRUE(server_->wait_for_connections(2, BOUND));
    EXPECT_EQ(server_->connection_count(), 2U);

    ASSERT_FALSE(second.write("dos-a"));
    ASSERT_FALSE(probe_->write("uno"));
    ASSERT_FALSE(second.write("dos-b"));
    // Messages are recorded asynchronously, so the test waits for the expected counts before
    // taking received().
    ASSERT_TRUE(server_->wait_for_received(0, 1, BOUND));
    ASSERT_TRUE(server_->wait_for_received(1, 2, BOUND));

    EXPECT_EQ(server_->received(0), std::vector<std::string>{"uno"});
    EXPECT_EQ(server_->received(1), (std::vector<std::string>{"dos-a", "dos-b"}));
    // A probe connected with defaults asks for /ws with Host 127.0.0.1. The second client's target
    // is stored as sent, query and percent escape included.
    EXPECT_EQ(server_->request_target(0), "/ws");
    EXPECT_EQ(server_->host_header(0), "127.0.0.1");
    EXPECT_EQ(server_->request_target(1), "/ws?sala=2&x=%20");
    EXPECT_EQ(server_->host_header(1), "juego.example:8443");
    EXPECT_FALSE(server_->close_received(0));
}

// Index 7 was never connected. Sending to it and closing it do nothing, its queries return empty
// values, and the wait gives up after its timeout with false.
TEST_F(ScriptedServerTest, ConnectionNotYetOpenIsLeftAlone) {
    connect();
    server_->send_text(7, "nadie");
    server_->close(7);
    EXPECT_TRUE(server_->received(7).empty());
    EXPECT_EQ(server_->request_target(7), "");
    EXPECT_FALSE(server_->wait_for_received(7, 1, std::chrono::milliseconds(50)));
    // The connection that does exist is untouched.
    server_->send_text(0, "sigue");
    EXPECT_EQ(probe_->read().payload, "sigue");
}

TEST_F(ScriptedServerTest, UrlNamesSchemeHostPortAndTarget) {
    connect();
    const auto port = std::to_string(server_->port());
    EXPECT_EQ(server_->url(), "ws://127.0.0.1:" + port + "/ws");
    EXPECT_EQ(server_->url("localhost", "/juego?a=1"), "ws://localhost:" + port + "/juego?a=1");
}

// The close is queued behind "adios", and nothing sent after it reaches the client. The second
// read therefore ends with websocket::error::closed. close_received turns true because the client
// answered the close.
TEST_F(ScriptedServerTest, CloseGoesOutAfterEverythingBeforeItAndIsAnswered) {
    connect();
    server_->send_text(0, "adios");
    server_->close(0);
    server_->send_text(0, "despues del cierre");
    EXPECT_EQ(probe_->read().payload, "adios");
    const auto closing = probe_->read();
    EXPECT_EQ(closing.error, websocket::error::closed) << closing.error.message();
    EXPECT_TRUE(server_->wait_for_closed(0, BOUND));
    EXPECT_TRUE(server_->close_received(0)) << "the client's answer to the close";
}

// A close started by the client returns no error only once the server's answer has arrived.
TEST_F(ScriptedServerTest, ClientCloseIsAnsweredAndRecorded) {
    connect();
    EXPECT_FALSE(probe_->close());
    EXPECT_TRUE(server_->wait_for_closed(0, BOUND));
    EXPECT_TRUE(server_->close_received(0));
}

// drop ends the connection without a close frame. The client's read fails promptly with an error
// other than closed, and the server records no close frame.
TEST_F(ScriptedServerTest, DropEndsTheStreamWithoutCloseFrame) {
    connect();
    server_->send_text(0, "antes");
    server_->drop(0);
    EXPECT_EQ(probe_->read().payload, "antes");
    const auto dropped = probe_->read();
    EXPECT_FALSE(dropped.timed_out);
    EXPECT_TRUE(dropped.error);
    EXPECT_NE(dropped.error, websocket::error::closed) << "a close frame came";
    EXPECT_TRUE(server_->wait_for_closed(0, BOUND));
    EXPECT_FALSE(server_->close_received(0));
}

// The option applies to every connection, including one made after the fixture's.
TEST_F(ScriptedServerTest, CloseAfterHandshakeClosesEveryConnection) {
    connect(ScriptedOptions{.close_after_handshake = true});
    EXPECT_EQ(probe_->read().error, websocket::error::closed);
    BeastProbe second;
    ASSERT_FALSE(second.connect(server_->port()));
    EXPECT_EQ(second.read().error, websocket::error::closed);
    EXPECT_TRUE(server_->wait_for_closed(0, BOUND));
    EXPECT_TRUE(server_->wait_for_closed(1, BOUND));
}

// A silent server records none of the client's messages but still sends. The client's close waits
// 300 ms for an answer and times out. The server has seen the close frame yet keeps the connection
// open, as the 100 ms wait shows. It reports the connection closed only after the probe abandons
// it.
TEST_F(ScriptedServerTest, SilentServerNeverAnswersTheCloseButSeesIt) {
    connect(ScriptedOptions{.silent = true});
    ASSERT_FALSE(probe_->write("no leido"));
    server_->send_text(0, "habla sin escuchar");
    EXPECT_EQ(probe_->read().payload, "habla sin escuchar");

    EXPECT_EQ(probe_->close(std::chrono::milliseconds(300)), boost::beast::error::timeout);
    EXPECT_FALSE(server_->wait_for_closed(0, std::chrono::milliseconds(100)))
        << "closed before the client gave up";
    EXPECT_TRUE(server_->close_received(0));
    EXPECT_TRUE(server_->received(0).empty());
    probe_->abandon();
    EXPECT_TRUE(server_->wait_for_closed(0, BOUND));
}

// The 100,000-character text checks that a large message is echoed whole, not just short ones.
TEST_F(ScriptedServerTest, EchoSendsEachTextBack) {
    connect(ScriptedOptions{.echo = true});
    for (const auto& text : std::vector<std::string>{"uno", "dos", std::string(100'000, 'x')}) {
        ASSERT_FALSE(probe_->write(text));
        const auto read = probe_->read();
        ASSERT_FALSE(read.error);
        EXPECT_EQ(read.payload, text);
    }
}

// Destroying the server must end the client's read with an error, not leave it waiting until
// timeout.
TEST_F(ScriptedServerTest, DestructionClosesOpenConnections) {
    connect();
    server_.reset();
    const auto read = probe_->read();
    EXPECT_FALSE(read.timed_out);
    EXPECT_TRUE(read.error);
}

/// What a client meets when the server misbehaves on purpose.
struct HostileCase {
    const char* name;
    void (*script)(ScriptedServer&);
    std::size_t client_read_limit; ///< 0: Beast's default of 16 MiB
    bool delivered;                ///< whether the client reads one whole message
    websocket::error refusal;      ///< the read error when not delivered
};

// 17 * MIB is 17,825,792 bytes, one MiB over the 16 MiB default read limit noted above.
constexpr std::size_t MIB = 1024 * 1024;

class HostileTest : public ScriptedServerTest, public ::testing::WithParamInterface<HostileCase> {};

// In every row the read must finish rather than time out: the client gets either the whole message
// or a specific error. Only a delivered row checks the payload size, which is always 17 MiB.
TEST_P(HostileTest, ClientSeesExactlyWhatWasSent) {
    const auto& row = GetParam();
    connect({}, row.client_read_limit);
    row.script(*server_);
    const auto read = probe_->read();
    ASSERT_FALSE(read.timed_out);
    if (row.delivered) {
        EXPECT_FALSE(read.error) << read.error.message();
        EXPECT_EQ(read.payload.size(), 17 * MIB);
    } else {
        EXPECT_EQ(read.error, row.refusal) << read.error.message();
    }
}

// The same 17 MiB text is refused with message_too_big under the default limit and delivered to a
// client allowing 32 MiB. A text frame that is not valid UTF-8 yields bad_frame_payload. send_raw
// writes bytes with no framing. Each test is named after the row's name.
INSTANTIATE_TEST_SUITE_P(
    Scripts, HostileTest,
    ::testing::Values(
        HostileCase{"OverSixteenMiB",
                    [](ScriptedServer& s) { s.send_text(0, std::string(17 * MIB, 'a')); }, 0, false,
                    websocket::error::message_too_big},
        HostileCase{"OverSixteenMiBToRoomyClient",
                    [](ScriptedServer& s) { s.send_text(0, std::string(17 * MIB, 'a')); },
                    32 * MIB,
                    true,
                    {}},
        HostileCase{"InvalidUtf8Text", [](ScriptedServer& s) { s.send_text(0, "caf\xc3(\xff"); }, 0,
                    false, websocket::error::bad_frame_payload},
        HostileCase{"RawBytesOutsideFrames",
                    // Reserved bits set: no frame header a client may accept.
                    [](ScriptedServer& s) { s.send_raw(0, "\xf1\x05hello"); }, 0, false,
                    websocket::error::bad_reserved_bits}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace test_server
