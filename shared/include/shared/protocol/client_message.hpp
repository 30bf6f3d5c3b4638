#pragma once

#include <shared/game.hpp>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace shared::protocol {

/// Sign-in: the player's nickname and the client's version.
struct Hello {
    std::string nickname;
    std::string client_version;
    friend bool operator==(const Hello&, const Hello&) = default;
};

/// Asks for a place in the matchmaking queue.
struct QueueForMatch {
    friend constexpr bool operator==(QueueForMatch, QueueForMatch) = default;
};

/// Leaves the matchmaking queue.
struct CancelQueue {
    friend constexpr bool operator==(CancelQueue, CancelQueue) = default;
};

/// Tells the server that the player is ready.
struct ReadyUp {
    friend constexpr bool operator==(ReadyUp, ReadyUp) = default;
};

/// The whole fleet, one placement per ship in placement order.
struct PlaceFleet {
    std::vector<game::ShipPlacement> placements;
    friend bool operator==(const PlaceFleet&, const PlaceFleet&) = default;
};

/// A shot at square (`x`, `y`) of the opponent's board.
struct Fire {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    friend constexpr bool operator==(Fire, Fire) = default;
};

/// Keep-alive probe; part of the protocol, though this client never sends it.
struct Ping {
    friend constexpr bool operator==(Ping, Ping) = default;
};

/// Leaves the match in progress.
struct LeaveMatch {
    friend constexpr bool operator==(LeaveMatch, LeaveMatch) = default;
};

/// A message from the client to the server; the alternative's position is its index.
using ClientMessage =
    std::variant<Hello, QueueForMatch, CancelQueue, ReadyUp, PlaceFleet, Fire, Ping, LeaveMatch>;

} // namespace shared::protocol
