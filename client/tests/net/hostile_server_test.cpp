#include "support/network_client.hpp"
#include "support/process_stats.hpp"

#include <shared/protocol/server_message.hpp>

#include <gtest/gtest.h>
#include <test_server/scripted_server.hpp>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace client::net {
namespace {

using namespace std::chrono_literals;
using client::testing::LogCapture;
using client::testing::net_lines;
using client::testing::NetworkClient;
using test_server::ScriptedServer;

constexpr std::size_t MIB = 1024 * 1024;

std::string queue_status(std::size_t position) {
    return R"({"type":"QueueStatus","data":{"position":)" + std::to_string(position) + "}}";
}

constexpr std::string_view ERROR_HEAD =
    R"({"type":"Error","data":{"code":"InternalError","message":")";
constexpr std::string_view ERROR_TAIL = "\"}}";

/// A server `Error` whose text of x's makes the whole message `size` bytes long.
std::string error_of_size(std::size_t size) {
    return std::string(ERROR_HEAD) +
           std::string(size - ERROR_HEAD.size() - ERROR_TAIL.size(), 'x') + std::string(ERROR_TAIL);
}

// A server that floods, oversizes or garbles what it sends: the client neither crashes nor
// keeps what it read, and it ends the connection where the WebSocket's own rules say so.
TEST(HostileServerTest, FloodsAndGarbageEndNoWorseThanAClosedConnection) {
    auto started = ScriptedServer::start();
    ASSERT_TRUE(started) << started.error();
    ScriptedServer& server = **started;
    const std::size_t resident_before = client::testing::resident_bytes();

    struct Case {
        const char* name;
        std::function<void(ScriptedServer&, std::size_t)> send;
        bool ends; // whether the client must end the connection by itself
    };
    const Case cases[] = {
        {"a message of 16 MiB",
         [](ScriptedServer& s, std::size_t id) { s.send_text(id, error_of_size(16 * MIB)); }, true},
        {"text that is not UTF-8",
         [](ScriptedServer& s, std::size_t id) {
             s.send_text(id, "{\"type\":\"Error\",\"data\":{\"code\":\"InternalError\","
                             "\"message\":\"\xff\xfe\xc0\xaf\"}}");
         },
         true},
        {"random bytes outside any frame",
         [](ScriptedServer& s, std::size_t id) {
             std::mt19937 random(20261217);
             std::string bytes(64 * 1024, '\0');
             for (char& byte : bytes) {
                 byte = static_cast<char>(random() & 0xFF);
             }
             s.send_raw(id, std::move(bytes));
         },
         false},
    };
    std::size_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture::instance().clear();
        NetworkClient client;
        client.connect(server.url());
        ASSERT_TRUE(server.wait_for_connections(id + 1, 3s));
        c.send(server, id);
        if (!c.ends) {
            // Garbage may read as the start of a long frame: then the server's drop ends it.
            (void)client.wait_for_end(1s);
            server.drop(id);
        }
        std::vector<shared::protocol::ServerMessage> received;
        ASSERT_TRUE(client.wait_for_end(5s, &received));
        EXPECT_TRUE(received.empty());
        EXPECT_EQ(net_lines("INFO", "Desconectado del servidor"), 1U);
        EXPECT_EQ(net_lines("ERROR"), 0U);
        ++id;
    }

    {
        SCOPED_TRACE("10,000 messages in one burst");
        NetworkClient client;
        client.connect(server.url());
        ASSERT_TRUE(server.wait_for_connections(id + 1, 3s));
        constexpr std::size_t COUNT = 10'000;
        std::vector<std::string> burst;
        for (std::size_t i = 0; i < COUNT; ++i) {
            burst.push_back(queue_status(i));
        }
        server.send_texts(id, std::move(burst));
        const auto received = client.receive(COUNT, 10s);
        ASSERT_EQ(received.size(), COUNT);
        for (std::size_t i = 0; i < COUNT; ++i) {
            ASSERT_EQ(received[i],
                      shared::protocol::ServerMessage(shared::protocol::QueueStatus{.position = i}))
                << i;
        }
    }

#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine on purpose: resident memory says nothing.
    (void)resident_before;
#else
    EXPECT_LT(client::testing::resident_bytes(), resident_before + 50 * MIB);
#endif
}

// The protocol's largest message is far below 64 KiB: one above it ends the connection before it
// takes the program's memory, one at the limit is an ordinary message.
TEST(HostileServerTest, AMessageOver64KiBEndsTheConnection) {
    auto started = ScriptedServer::start();
    ASSERT_TRUE(started) << started.error();
    ScriptedServer& server = **started;
    struct Case {
        const char* name;
        std::size_t size;
        bool ends;
    };
    const Case cases[] = {{"64 KiB", 64 * 1024, false}, {"64 KiB and a byte", 64 * 1024 + 1, true}};
    std::size_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkClient client;
        client.connect(server.url());
        ASSERT_TRUE(server.wait_for_connections(id + 1, 3s));
        server.send_text(id, error_of_size(c.size));
        server.send_text(id, queue_status(7));
        std::vector<shared::protocol::ServerMessage> received;
        if (c.ends) {
            ASSERT_TRUE(client.wait_for_end(3s, &received));
            EXPECT_TRUE(received.empty());
            EXPECT_EQ(net_lines("INFO", "Desconectado del servidor"), 1U);
        } else {
            received = client.receive(2);
            ASSERT_EQ(received.size(), 2U);
            ASSERT_TRUE(std::holds_alternative<shared::protocol::Error>(received[0]));
            EXPECT_EQ(std::get<shared::protocol::Error>(received[0]).message.size(),
                      c.size - ERROR_HEAD.size() - ERROR_TAIL.size());
            EXPECT_EQ(received[1], shared::protocol::ServerMessage(
                                       shared::protocol::QueueStatus{.position = 7}));
        }
        ++id;
    }
}

// A server that sends faster than the main loop takes: the reader stops once 1,024 messages
// wait and goes on as the loop takes them, so that what waits stays bounded and nothing is lost.
TEST(HostileServerTest, ReadingWaitsForTheMainLoopAndLosesNothing) {
    constexpr std::size_t PAUSE_AT = 1024;
    constexpr std::size_t COUNT = 5000;
    auto started = ScriptedServer::start();
    ASSERT_TRUE(started) << started.error();
    ScriptedServer& server = **started;
    NetworkClient client;
    client.connect(server.url());
    ASSERT_TRUE(server.wait_for_connections(1, 3s));
    std::vector<std::string> burst;
    for (std::size_t i = 0; i < COUNT; ++i) {
        burst.push_back(queue_status(i));
    }
    server.send_texts(0, std::move(burst));

    const auto waiting = [&client] { return client.receiver().channel.take(0).left; };
    std::size_t next = 0;
    while (next < COUNT) {
        // Nothing is taken while the reader fills the channel: it stops at the bound exactly.
        const std::size_t expected = std::min(PAUSE_AT, COUNT - next);
        ASSERT_TRUE(client::testing::wait_until([&] { return waiting() >= expected; }, 3s))
            << waiting() << " waiting after " << next;
        std::this_thread::sleep_for(20ms);
        ASSERT_EQ(waiting(), expected) << "after " << next;
        // A frame's worth taken, the reader goes on.
        for (auto& message : client.receiver().channel.take(256).values) {
            ASSERT_EQ(message, shared::protocol::ServerMessage(
                                   shared::protocol::QueueStatus{.position = next}))
                << next;
            ++next;
        }
    }
    EXPECT_EQ(net_lines("INFO", "Desconectado del servidor"), 0U);
}

} // namespace
} // namespace client::net
