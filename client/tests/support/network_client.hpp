#pragma once

#include "net/channel.hpp"
#include "net/connection.hpp"
#include "net/network_thread.hpp"
#include "support/client_app.hpp"
#include "support/log_capture.hpp"

#include <shared/protocol/parse.hpp>
#include <shared/protocol/server_message.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace client::testing {

using namespace std::chrono_literals;

/// The program's app with its real network client, connected by a `ConnectEvent` and read
/// through the main loop's channel ends. After connecting, no frame runs until the test
/// disconnects, so nothing else in the app takes the server's messages first.
class NetworkClient {
public:
    /// With the program's own limits unless the test shortens them.
    explicit NetworkClient(net::ConnectionLimits limits = {}) {
        LogCapture::instance().clear();
        app.test.world().insert_resource(net::make_network_connector(limits));
        app.test.step();
    }

    /// Asks for a connection to `url` and runs the frame that accepts it.
    void connect(std::string url) {
        app.send(net::ConnectEvent{std::move(url)});
        app.test.step();
        ASSERT_NE(app.test.resource<net::NetworkSender>(), nullptr);
        ASSERT_NE(app.test.resource<net::NetworkReceiver>(), nullptr);
    }
    /// Asks for the disconnect and runs the frame that handles it.
    void disconnect() {
        app.send(net::DisconnectEvent{});
        app.test.step();
    }

    [[nodiscard]] const net::NetworkSender& sender() const {
        return *app.test.resource<net::NetworkSender>();
    }
    [[nodiscard]] const net::NetworkReceiver& receiver() const {
        return *app.test.resource<net::NetworkReceiver>();
    }

    /// Takes the server's messages until `count` have come or `bound` has passed.
    [[nodiscard]] std::vector<shared::protocol::ServerMessage>
    receive(std::size_t count, std::chrono::milliseconds bound = 3s) const {
        std::vector<shared::protocol::ServerMessage> received;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
            auto batch = receiver().channel.take_all();
            for (auto& message : batch.values) {
                received.push_back(std::move(message));
            }
            if (batch.disconnected) {
                break;
            }
            std::this_thread::sleep_for(1ms);
        }
        return received;
    }

    /// Takes the server's messages until the network side has let go of its end (true) or
    /// `bound` has passed (false); what came is added to `received` when given.
    [[nodiscard]] bool
    wait_for_end(std::chrono::milliseconds bound = 3s,
                 std::vector<shared::protocol::ServerMessage>* received = nullptr) const {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            auto batch = receiver().channel.take_all();
            if (received != nullptr) {
                for (auto& message : batch.values) {
                    received->push_back(std::move(message));
                }
            }
            if (batch.disconnected) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    ClientApp app{1};
};

/// How many lines `client::net` logged at `level` ("INFO", "ERROR") whose message starts with
/// `prefix`.
inline std::size_t net_lines(std::string_view level, std::string_view prefix = "") {
    return LogCapture::instance().count_containing(std::string(level) +
                                                   " client::net: " + std::string(prefix));
}

/// `text` read as a server message; the test fails when it does not read.
inline shared::protocol::ServerMessage server_message(std::string_view text) {
    auto parsed = shared::protocol::parse_server_message(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : shared::protocol::ServerMessage{};
}

} // namespace client::testing
