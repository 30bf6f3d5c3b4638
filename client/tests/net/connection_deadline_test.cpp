#include "support/network_client.hpp"
#include "support/process_stats.hpp"
#include "support/tcp_listener.hpp"

#include <shared/protocol/client_message.hpp>

#include <gtest/gtest.h>
#include <stalled_lookup/stalled_lookup.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace client::net {
namespace {

using namespace std::chrono_literals;
using client::testing::LogCapture;
using client::testing::net_lines;
using client::testing::NetworkClient;
using client::testing::settled_thread_count;
using client::testing::TcpListener;
using client::testing::thread_count;
using client::testing::wait_until;
using stalled_lookup::StalledLookups;

// Short enough for a test, long enough for every step on 127.0.0.1 under a sanitizer.
constexpr ConnectionLimits SHORT_LIMITS{.attempt = 400ms};

const std::string STALLED_HOST = "juego." + std::string(stalled_lookup::DOMAIN);

/// A connection request that the kernel takes no further: the listener's backlog is full.
class FullListener {
public:
    FullListener() : filler_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(listener_.port());
        connected_ = filler_ >= 0 && ::connect(filler_, reinterpret_cast<sockaddr*>(&address),
                                               sizeof(address)) == 0;
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;
    ~FullListener() {
        if (filler_ >= 0) {
            ::close(filler_);
        }
    }

    /// The port, or 0 when the backlog could not be filled.
    [[nodiscard]] std::uint16_t port() const { return connected_ ? listener_.port() : 0; }

private:
    TcpListener listener_{0}; // room for the filler alone
    int filler_;
    bool connected_ = false;
};

// An attempt that stalls at any step fails once the attempt's time is out, as any failed
// attempt does: one ERROR line naming the step, no INFO line, both channel ends let go, and
// sends that say they were not sent.
TEST(ConnectionDeadlineTest, AnAttemptThatStallsFailsNamingTheStep) {
    const StalledLookups lookups;
    const FullListener full;
    const TcpListener silent;
    ASSERT_NE(full.port(), 0);
    ASSERT_NE(silent.port(), 0);
    const std::string silent_address = "127.0.0.1:" + std::to_string(silent.port());

    struct Case {
        const char* name;
        std::string url;
        std::string error;
    };
    const Case cases[] = {
        {"name lookup", "ws://" + STALLED_HOST + "/ws",
         "resolving " + STALLED_HOST + ": timed out"},
        {"TCP connect", "ws://127.0.0.1:" + std::to_string(full.port()) + "/ws",
         "connecting to 127.0.0.1:" + std::to_string(full.port()) + ": timed out"},
        {"TLS handshake", "wss://" + silent_address + "/ws",
         "TLS handshake with 127.0.0.1: timed out"},
        {"WebSocket handshake", "ws://" + silent_address + "/ws",
         "WebSocket handshake with " + silent_address + ": timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkClient client(SHORT_LIMITS);
        client.connect(c.url);
        ASSERT_TRUE(client.wait_for_end(5s));
        EXPECT_EQ(net_lines("ERROR"), 1U);
        EXPECT_EQ(net_lines("ERROR", "Error conectando: " + c.error), 1U)
            << LogCapture::instance().lines().back();
        EXPECT_EQ(net_lines("INFO"), 0U);

        client.sender().send_message(shared::protocol::ReadyUp{});
        EXPECT_EQ(net_lines("ERROR", "Error enviando mensaje: "), 1U);
    }
}

// A lookup that never answers holds neither a disconnect nor the end of the program: the
// network thread ends at once and only the lookup's own thread stays, until the lookup ends.
TEST(StalledLookupTest, NeitherADisconnectNorTheProgramsEndWaitsForTheLookup) {
    for (const bool disconnect : {true, false}) {
        SCOPED_TRACE(disconnect ? "disconnect" : "the program's end");
        const std::size_t threads_before = settled_thread_count();
        {
            const StalledLookups lookups;
            auto client = std::make_unique<NetworkClient>();
            client->connect("ws://" + STALLED_HOST + "/ws");
            ASSERT_TRUE(lookups.wait_for(1, 3s));

            // Done on a thread of its own, so that a wait for the lookup fails the test instead
            // of holding it: the lookups are released when the test ends either way.
            auto ended = std::async(std::launch::async, [&client, disconnect] {
                if (disconnect) {
                    client->disconnect();
                } else {
                    client.reset();
                }
            });
            ASSERT_EQ(ended.wait_for(5s), std::future_status::ready);
            EXPECT_TRUE(wait_until([&] { return thread_count() == threads_before + 1; }, 2s))
                << thread_count() << " threads against " << threads_before << " and the lookup's";
            EXPECT_EQ(LogCapture::instance().count_containing(" client::net: "), 0U);
        }
        // Released, the lookup's answer goes nowhere and its thread ends.
        EXPECT_TRUE(wait_until([&] { return thread_count() == threads_before; }, 2s));
    }
}

} // namespace
} // namespace client::net
