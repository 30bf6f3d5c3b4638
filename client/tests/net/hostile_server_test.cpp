#include "support/network_client.hpp"
#include "support/process_stats.hpp"

#include <shared/protocol/server_message.hpp>

#include <gtest/gtest.h>
#include <test_server/scripted_server.hpp>

#include <cstddef>
#include <functional>
#include <random>
#include <string>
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
        {"a message over the 16 MiB limit",
         [](ScriptedServer& s, std::size_t id) {
             s.send_text(id, R"({"type":"Error","data":{"code":"InternalError","message":")" +
                                 std::string(16 * MIB, 'x') + "\"}}");
         },
         true},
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

} // namespace
} // namespace client::net
