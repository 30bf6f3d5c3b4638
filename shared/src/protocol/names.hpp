#pragma once

// The names that the wire carries for messages and enumeration values, in declaration order, so
// that an alternative's index or an enumerator's value is its position in the table.

#include <shared/protocol/client_message.hpp>
#include <shared/protocol/server_message.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <variant>

namespace shared::protocol::detail {

inline constexpr std::array<std::string_view, 8> client_message_names{
    "Hello", "QueueForMatch", "CancelQueue", "ReadyUp", "PlaceFleet", "Fire", "Ping", "LeaveMatch",
};
static_assert(client_message_names.size() == std::variant_size_v<ClientMessage>);

inline constexpr std::array<std::string_view, 13> server_message_names{
    "HelloAck",       "QueueStatus", "MatchFound", "ReadyStatus",
    "StartPlacement", "StartGame",   "Turn",       "ShotResultMsg",
    "GameOver",       "Error",       "Pong",       "OpponentDisconnected",
    "QueueCancelled",
};
static_assert(server_message_names.size() == std::variant_size_v<ServerMessage>);

inline constexpr std::array<std::string_view, 10> error_code_names{
    "InvalidMessage",        "NotYourTurn",   "InvalidCoordinates", "AlreadyShot",
    "InvalidFleetPlacement", "NotInMatch",    "AlreadyInQueue",     "VersionMismatch",
    "InvalidState",          "InternalError",
};

inline constexpr std::array<std::string_view, 4> game_over_reason_names{
    "AllShipsSunk", "OpponentDisconnected", "OpponentLeft", "Timeout"};

inline constexpr std::array<std::string_view, 3> shot_result_names{"Miss", "Hit", "Sunk"};

inline constexpr std::array<std::string_view, 2> orientation_names{"Horizontal", "Vertical"};

/// The position of `name` in `names`, compared byte for byte.
template <std::size_t N>
[[nodiscard]] constexpr std::optional<std::size_t>
find_name(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        // The first byte tells most names apart before any comparison of whole names.
        if (!name.empty() && names[i].front() == name.front() && names[i] == name) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace shared::protocol::detail
