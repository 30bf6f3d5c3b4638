#pragma once

#include <shared/game.hpp>
#include <shared/protocol/client_message.hpp>
#include <shared/protocol/server_message.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace test_server::detail {

/// One message for one seat.
struct Delivery {
    std::size_t seat = 0;
    shared::protocol::ServerMessage message;
};

/// The game server's rules, apart from any socket: seats (one per connection), the matchmaking
/// queue, and matches through readiness, placement and shots to their end. Each call returns the
/// messages to send, in order. Not thread-safe: the caller serialises.
class Referee {
public:
    /// A seat for a new connection; seats are numbered from 0 in opening order.
    [[nodiscard]] std::size_t open_seat();
    /// The seat's text message.
    [[nodiscard]] std::vector<Delivery> receive(std::size_t seat, std::string_view text);
    /// A binary message, which the protocol has no place for.
    [[nodiscard]] std::vector<Delivery> receive_binary(std::size_t seat);
    /// The seat's connection ended: it leaves the queue, or its match ends in the opponent's
    /// favour.
    [[nodiscard]] std::vector<Delivery> close_seat(std::size_t seat);

private:
    enum class Phase : std::uint8_t { Ready, Placement, Playing };

    struct Match {
        shared::protocol::Uuid id;
        /// Side 0 queued first and fires first.
        std::array<std::size_t, 2> seats{};
        Phase phase = Phase::Ready;
        std::array<bool, 2> ready{};
        std::array<std::optional<shared::game::Board>, 2> boards;
        std::size_t side_to_fire = 0;
    };

    struct Seat {
        shared::protocol::Uuid player_id;
        std::optional<std::string> nickname;
        bool queued = false;
        std::optional<std::uint64_t> match;
        bool open = true;
    };

    class Handler;

    void pair_queued(std::vector<Delivery>& out);
    /// Ends the match: both seats go back to idle.
    void end_match(std::uint64_t match);
    [[nodiscard]] Match* match_of(std::size_t seat);

    std::vector<Seat> seats_;
    std::deque<std::size_t> queue_;
    std::unordered_map<std::uint64_t, Match> matches_;
    std::uint64_t next_match_ = 0;
};

} // namespace test_server::detail
