#pragma once

#include "game_state.hpp"
#include "net/connection.hpp"
#include "states.hpp"
#include "support/client_app.hpp"
#include "support/network_double.hpp"
#include "ui/main_menu.hpp"

#include <engine/ecs/event.hpp>
#include <engine/ecs/res.hpp>
#include <engine/testing/scoped_env.hpp>
#include <engine/ui/components.hpp>
#include <shared/protocol/client_message.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace client::testing {

/// The URL of every `ConnectEvent` sent, as a reader that runs every frame sees them.
struct ConnectRequests {
    std::vector<std::string> urls;
};

inline void record_connect_requests(engine::ecs::EventReader<net::ConnectEvent> events,
                                    engine::ecs::ResMut<ConnectRequests> requests) {
    for (const net::ConnectEvent& event : events.read()) {
        requests.write().urls.push_back(event.url);
    }
}

/// How many of `messages` are of type `M`.
template <class M>
[[nodiscard]] std::size_t count_of(const std::vector<shared::protocol::ClientMessage>& messages) {
    return static_cast<std::size_t>(
        std::count_if(messages.begin(), messages.end(),
                      [](const auto& message) { return std::holds_alternative<M>(message); }));
}

/// The sign-in under `nickname`, as the client sends it.
[[nodiscard]] inline shared::protocol::ClientMessage hello(std::string nickname) {
    return shared::protocol::Hello{.nickname = std::move(nickname),
                                   .client_version = std::string(net::CLIENT_VERSION)};
}

/// The program on the online screens, in a shuffled system order, with the test playing the
/// server through a `NetworkDouble`. Where a screen only shows what the server's messages set,
/// the test writes `OnlineData` itself between frames, as their processing would.
class OnlineScreenTest : public ::testing::TestWithParam<std::uint64_t> {
protected:
    static constexpr const char* SERVER = "ws://servidor.test:9000/ws";

    OnlineScreenTest() {
        client.test.app().init_resource<ConnectRequests>();
        client.test.app().add_systems(engine::app::Update, record_connect_requests);
    }

    void SetUp() override {
        client.test.step();
        open_online_menu();
    }

    /// "Jugar Online" on the main menu.
    void open_online_menu() {
        client.test.click<ui::main_menu::PlayOnlineButton>();
        ASSERT_EQ(client.state(), AppState::OnlineMenu);
    }

    /// What the client sent on the last connection since the last call; nothing before the
    /// first connection.
    [[nodiscard]] std::vector<shared::protocol::ClientMessage> sent() {
        if (network.connection_count() == 0) {
            return {};
        }
        return network.take_sent();
    }
    [[nodiscard]] const std::vector<std::string>& connect_requests() {
        return client.test.resource<ConnectRequests>()->urls;
    }
    [[nodiscard]] bool connected() {
        return client.test.resource<net::ConnectionState>()->connected;
    }
    [[nodiscard]] bool has_sender() {
        return client.test.resource<net::NetworkSender>() != nullptr;
    }

    /// Read without counting as a change.
    [[nodiscard]] const game_state::OnlineData& online() {
        return *client.test.resource<game_state::OnlineData>();
    }
    /// For writing as the processing of a server message would; counts as a change.
    [[nodiscard]] game_state::OnlineData& server_writes_online() {
        return *client.test.world().resource_mut<game_state::OnlineData>();
    }

    /// What `MatchFound` leads to: the opponent's name, both flags clear, the waiting room.
    void find_match(std::optional<std::string> opponent) {
        game_state::OnlineData& data = server_writes_online();
        data.opponent_nickname = std::move(opponent);
        data.you_ready = false;
        data.opponent_ready = false;
        client.request(AppState::OnlineWaitingReady);
        client.test.step();
        ASSERT_EQ(client.state(), AppState::OnlineWaitingReady);
    }

    /// The value of the one text that carries `Marker`.
    template <class Marker>
    [[nodiscard]] std::string text_of() {
        return client.test.world().get<engine::ui::Text>(client.test.find_one<Marker>())->value;
    }

    engine::testing::ScopedEnv server_url{"SERVER_URL", std::string(SERVER)};
    ClientApp client{GetParam()};
    NetworkDouble network{client.test.app()};
};

} // namespace client::testing
