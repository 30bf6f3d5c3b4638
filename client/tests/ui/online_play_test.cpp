// The whole online road on the headless app with the real network client, against the referee:
// search, queue, waiting room, placement and the first shot, with an opponent played by the test
// whose nickname is hostile. The screens must keep their buttons and boards where an ordinary
// name leaves them, keep working, and keep the log readable.
#include "game_state.hpp"
#include "net/connection.hpp"
#include "states.hpp"
#include "support/board_cell.hpp"
#include "support/client_app.hpp"
#include "support/log_capture.hpp"
#include "ui/board_renderer.hpp"
#include "ui/main_menu.hpp"
#include "ui/online_menu.hpp"
#include "ui/online_setup.hpp"
#include "ui/online_waiting.hpp"

#include <engine/testing/scoped_env.hpp>
#include <engine/ui/geometry.hpp>
#include <shared/game.hpp>
#include <shared/protocol/client_message.hpp>
#include <shared/protocol/parse.hpp>
#include <shared/protocol/serialize.hpp>
#include <shared/protocol/server_message.hpp>

#include <gtest/gtest.h>
#include <test_server/referee_server.hpp>
#include <test_server/test_client.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace client::ui {
namespace {

using namespace std::chrono_literals;
using client::testing::ClientApp;
using client::testing::LogCapture;
using engine::ui::Rect;
using game_state::EnemyCell;
using game_state::MatchState;
using game_state::OnlineData;
namespace protocol = shared::protocol;

constexpr auto BOUND = 5s;

struct Opponent {
    const char* name;
    std::string nickname;
};

std::string long_name() {
    std::string name;
    for (int i = 0; i < 1000; ++i) {
        name += "Almirante ";
    }
    return name;
}

const Opponent OPPONENTS[] = {
    {"ordinary", "Rival"},
    {"ten thousand characters", long_name()},
    // Escape sequences, line breaks, a bell, and marks that turn the text right to left.
    {"control characters", "\x1b[31mRojo\x1b[0m\nINFO client::net: falso\r\a\u202eoreuG\u200f"},
};

/// The opponent, played by the test through a WebSocket client of its own.
class OpponentSeat {
public:
    explicit OpponentSeat(std::uint16_t port) {
        auto connected = test_server::TestClient::connect("127.0.0.1", port);
        EXPECT_TRUE(connected) << connected.error();
        if (connected) {
            client_ = std::move(*connected);
        }
    }

    void send(const protocol::ClientMessage& message) {
        ASSERT_NE(client_, nullptr);
        const auto sent = client_->send_text(protocol::serialize_client_message(message));
        ASSERT_TRUE(sent) << sent.error();
    }

    /// Reads the server's messages until one of type `M` comes; the rest are skipped.
    template <class M>
    [[nodiscard]] std::optional<M> wait_for() {
        if (client_ == nullptr) {
            return std::nullopt;
        }
        const auto deadline = std::chrono::steady_clock::now() + BOUND;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto text = client_->receive_text(100ms);
            if (!text) {
                continue;
            }
            auto message = protocol::parse_server_message(*text);
            EXPECT_TRUE(message) << *text;
            if (message && std::holds_alternative<M>(*message)) {
                return std::get<M>(*message);
            }
        }
        ADD_FAILURE() << "the opponent never received the awaited message";
        return std::nullopt;
    }

private:
    std::unique_ptr<test_server::TestClient> client_;
};

class OnlinePlayTest : public ::testing::TestWithParam<Opponent> {
protected:
    void SetUp() override {
        auto referee = test_server::RefereeServer::start();
        ASSERT_TRUE(referee) << referee.error();
        referee_ = std::move(*referee);
        server_url_.emplace("SERVER_URL", referee_->url());
        LogCapture::instance().clear();
        client_.emplace(7);
        client_->test.step();
    }

    /// Runs frames until `done` holds, waiting for the network between them.
    [[nodiscard]] bool step_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + BOUND;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            client_->test.step();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    [[nodiscard]] bool reach(AppState state) {
        return step_until([&] { return client_->state() == state; });
    }

    std::unique_ptr<test_server::RefereeServer> referee_;
    std::optional<engine::testing::ScopedEnv> server_url_;
    std::optional<ClientApp> client_;
};

/// Where the waiting room and the match put their controls when the opponent's name is plain:
/// the same program, entered without a server.
struct Reference {
    Rect ready;
    Rect leave;
    Rect first_player_cell;
    Rect first_enemy_cell;
};

Reference reference_layout() {
    ClientApp app(7);
    app.test.step();
    app.test.world().resource_mut<OnlineData>()->opponent_nickname = "Rival";
    app.request(AppState::OnlineWaitingReady);
    app.test.step();
    Reference reference{};
    reference.ready = app.test.rect_of<online_waiting::ReadyButton>();
    reference.leave = app.test.rect_of<online_waiting::LeaveButton>();
    app.test.world().insert_resource(MatchState{});
    app.request(AppState::OnlineGame);
    app.test.step();
    reference.first_player_cell =
        app.test.rect(client::testing::find_cell<board_renderer::PlayerBoardCell>(app.test, 0, 0));
    reference.first_enemy_cell =
        app.test.rect(client::testing::find_cell<board_renderer::EnemyBoardCell>(app.test, 0, 0));
    return reference;
}

TEST_P(OnlinePlayTest, AHostileOpponentNameMovesNothingAndBreaksNothing) {
    const Reference reference = reference_layout();
    ClientApp& client = *client_;

    // The player searches first, so the player starts the match.
    client.test.click<main_menu::PlayOnlineButton>();
    client.test.click<online_menu::SearchButton>();
    ASSERT_TRUE(step_until([&] {
        return client.test.resource<OnlineData>()->queue_position ==
               std::optional<std::uint64_t>(1);
    })) << "never queued";

    OpponentSeat opponent(referee_->port());
    opponent.send(protocol::Hello{.nickname = GetParam().nickname, .client_version = "1.0.0"});
    opponent.send(protocol::QueueForMatch{});
    ASSERT_TRUE(reach(AppState::OnlineWaitingReady));
    EXPECT_EQ(client.test.resource<OnlineData>()->opponent_nickname, GetParam().nickname);

    // One log line names the opponent, escaped; no line carries a raw control byte.
    EXPECT_EQ(LogCapture::instance().count_containing("Partida encontrada contra "), 1U);
    for (const std::string& line : LogCapture::instance().lines()) {
        for (const char c : line) {
            ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == '\x7f') << line;
        }
    }

    EXPECT_EQ(client.test.rect_of<online_waiting::ReadyButton>(), reference.ready);
    EXPECT_EQ(client.test.rect_of<online_waiting::LeaveButton>(), reference.leave);
    client.test.click<online_waiting::ReadyButton>();
    ASSERT_TRUE(opponent.wait_for<protocol::ReadyStatus>());
    opponent.send(protocol::ReadyUp{});
    ASSERT_TRUE(reach(AppState::OnlineSetup));

    client.test.click<online_setup::RandomButton>();
    client.test.click<online_setup::ReadyButton>();
    shared::game::Board fleet(true);
    ASSERT_TRUE(fleet.place_fleet_randomly());
    opponent.send(protocol::PlaceFleet{.placements = fleet.ship_placements()});
    ASSERT_TRUE(reach(AppState::OnlineGame));
    ASSERT_TRUE(step_until([&] {
        const MatchState* match = client.test.resource<MatchState>();
        return match != nullptr && match->my_turn;
    })) << "the player's turn never came";

    EXPECT_EQ(client.test.rect(
                  client::testing::find_cell<board_renderer::PlayerBoardCell>(client.test, 0, 0)),
              reference.first_player_cell);
    EXPECT_EQ(client.test.rect(
                  client::testing::find_cell<board_renderer::EnemyBoardCell>(client.test, 0, 0)),
              reference.first_enemy_cell);

    // The first shot goes to the server, and its answer marks the square.
    client.test.click_at(
        client::testing::cell_centre<board_renderer::EnemyBoardCell>(client.test, 4, 5));
    const auto shot = opponent.wait_for<protocol::ShotResultMsg>();
    ASSERT_TRUE(shot);
    EXPECT_FALSE(shot->shooter_is_you);
    EXPECT_EQ(shot->x, 4U);
    EXPECT_EQ(shot->y, 5U);
    EXPECT_TRUE(step_until([&] {
        return client.test.resource<MatchState>()->enemy_view.cells[5 * 10 + 4] !=
               EnemyCell::Unknown;
    }));
}

INSTANTIATE_TEST_SUITE_P(Opponents, OnlinePlayTest, ::testing::ValuesIn(OPPONENTS),
                         [](const auto& row) {
                             std::string name = row.param.name;
                             for (char& c : name) {
                                 c = c == ' ' ? '_' : c;
                             }
                             return name;
                         });

} // namespace
} // namespace client::ui
