/*
 * Plays one side of an online match over a test WebSocket client, turning each step into a sent
 * protocol message and a wait for the server's answer. `queue_at` must come first: it connects,
 * sends Hello and QueueForMatch, and waits for a QueueStatus. After it, `ready_when_matched`,
 * `place_fleet_when_asked` and `starts_the_match` follow the server's order, each waiting for its
 * own message type. Every wait skips the other messages and gives up after `MESSAGE_BOUND`.
 */
#include "online_opponent.hpp"

#include <shared/game.hpp>
#include <shared/protocol/client_message.hpp>
#include <shared/protocol/parse.hpp>
#include <shared/protocol/serialize.hpp>
#include <shared/protocol/server_message.hpp>

#include <test_server/test_client.hpp>

#include <chrono>
#include <utility>
#include <variant>

namespace bench {
namespace {

namespace protocol = shared::protocol;
using namespace std::chrono_literals;

// Counted from each call of `wait_for`, not from the whole match.
constexpr auto MESSAGE_BOUND = 10s;

tl::expected<void, std::string> send(test_server::TestClient& client,
                                     const protocol::ClientMessage& message) {
    return client.send_text(protocol::serialize_client_message(message));
}

/// Reads the server's messages until one of type `M` comes; the rest are skipped.
template <class M>
tl::expected<M, std::string> wait_for(test_server::TestClient& client, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + MESSAGE_BOUND;
    while (std::chrono::steady_clock::now() < deadline) {
        // Each receive waits at most 100 ms, so a wait can overrun the deadline by up to about
        // that much.
        const auto text = client.receive_text(100ms);
        if (!text) {
            continue;
        }
        auto message = protocol::parse_server_message(*text);
        // A text that does not parse, or has another type, is dropped here, so a later wait never
        // sees it.
        if (message && std::holds_alternative<M>(*message)) {
            return std::get<M>(*message);
        }
    }
    return tl::unexpected(std::string("the opponent never received ") + what);
}

} // namespace

OnlineOpponent::OnlineOpponent(std::unique_ptr<test_server::TestClient> client)
    : client_(std::move(client)) {}
OnlineOpponent::OnlineOpponent(OnlineOpponent&&) noexcept = default;
OnlineOpponent& OnlineOpponent::operator=(OnlineOpponent&&) noexcept = default;
OnlineOpponent::~OnlineOpponent() = default;

tl::expected<OnlineOpponent, std::string> OnlineOpponent::queue_at(std::uint16_t port) {
    auto client = test_server::TestClient::connect("127.0.0.1", port);
    if (!client) {
        return tl::unexpected("the opponent did not connect: " + client.error());
    }
    // The client moves into the opponent before any send, so every failure below still closes it.
    // `seat` stays valid when `opponent` is returned, because only the owning pointer moves.
    OnlineOpponent opponent(std::move(*client));
    test_server::TestClient& seat = *opponent.client_;
    if (auto sent = send(seat, protocol::Hello{.nickname = "Rival", .client_version = "1.0.0"});
        !sent) {
        return tl::unexpected(sent.error());
    }
    if (auto sent = send(seat, protocol::QueueForMatch{}); !sent) {
        return tl::unexpected(sent.error());
    }
    if (auto queued = wait_for<protocol::QueueStatus>(seat, "its place in the queue"); !queued) {
        return tl::unexpected(queued.error());
    }
    return opponent;
}

tl::expected<void, std::string> OnlineOpponent::ready_when_matched() {
    if (auto found = wait_for<protocol::MatchFound>(*client_, "a match"); !found) {
        return tl::unexpected(found.error());
    }
    return send(*client_, protocol::ReadyUp{});
}

tl::expected<void, std::string> OnlineOpponent::place_fleet_when_asked() {
    if (auto placing = wait_for<protocol::StartPlacement>(*client_, "the start of placement");
        !placing) {
        return tl::unexpected(placing.error());
    }
    shared::game::Board fleet(true);
    if (!fleet.place_fleet_randomly()) {
        return tl::unexpected(std::string("the opponent's random fleet did not fit"));
    }
    return send(*client_, protocol::PlaceFleet{.placements = fleet.ship_placements()});
}

tl::expected<bool, std::string> OnlineOpponent::starts_the_match() {
    // The answer is the `starting_player` field of the StartGame message, not a value worked out
    // here.
    return wait_for<protocol::StartGame>(*client_, "the start of the match")
        .map([](const protocol::StartGame& start) { return start.starting_player; });
}

} // namespace bench
