#pragma once

#include "net/channel.hpp"
#include "net/connection.hpp"

#include <engine/app/app.hpp>
#include <shared/protocol/client_message.hpp>
#include <shared/protocol/server_message.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace client::testing {

/// The server's side of one accepted connection, held by the test.
struct ServerSide {
    std::string url;
    /// What the test sends as the server; drop it to end the connection from the server's side.
    std::optional<net::Sender<shared::protocol::ServerMessage>> to_client;
    net::Receiver<shared::protocol::ClientMessage> from_client;
};

/// Plays the network for screen tests: installed as the app's `NetworkConnector`, it keeps the
/// far ends of every accepted connection instead of starting a network thread, so that the test
/// reads what the client sent and sends what a server would.
class NetworkDouble {
public:
    /// Installs itself on `app`, replacing the connector that `NetworkPlugin` put there.
    explicit NetworkDouble(engine::app::App& app)
        : connections_(std::make_shared<std::deque<ServerSide>>()) {
        app.insert_resource(
            net::NetworkConnector{[connections = connections_](net::ConnectionEnds ends) {
                connections->push_back(ServerSide{std::move(ends.url), std::move(ends.incoming),
                                                  std::move(ends.outgoing)});
            }});
    }

    /// How many connections were accepted so far.
    [[nodiscard]] std::size_t connection_count() const { return connections_->size(); }
    /// Connection `index`, in the order accepted; the last one by default.
    [[nodiscard]] ServerSide& connection(std::optional<std::size_t> index = std::nullopt) {
        if (connections_->empty()) {
            throw std::logic_error("no connection was accepted");
        }
        return connections_->at(index.value_or(connections_->size() - 1));
    }
    /// Everything the client sent on the last connection since the previous call, in order.
    [[nodiscard]] std::vector<shared::protocol::ClientMessage> take_sent() {
        std::vector<shared::protocol::ClientMessage> sent;
        for (auto& message : connection().from_client.take_all().values) {
            sent.push_back(std::move(message));
        }
        return sent;
    }
    /// Sends `message` to the client as the server of the last connection.
    void send(shared::protocol::ServerMessage message) {
        ServerSide& side = connection();
        ASSERT_TRUE(side.to_client) << "the server's side of this connection has ended";
        ASSERT_TRUE(side.to_client->send(std::move(message)));
    }
    /// Ends the last connection from the server's side.
    void end_connection() { connection().to_client.reset(); }

private:
    std::shared_ptr<std::deque<ServerSide>> connections_;
};

} // namespace client::testing
