#pragma once

#include <shared/game.hpp>
#include <shared/protocol/uuid.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace shared::protocol {

/// The code of a server `Error` message.
enum class ErrorCode : std::uint8_t {
    InvalidMessage = 0,
    NotYourTurn = 1,
    InvalidCoordinates = 2,
    AlreadyShot = 3,
    InvalidFleetPlacement = 4,
    NotInMatch = 5,
    AlreadyInQueue = 6,
    VersionMismatch = 7,
    InvalidState = 8,
    InternalError = 9,
};

/// Why a match ended.
enum class GameOverReason : std::uint8_t {
    AllShipsSunk = 0,
    OpponentDisconnected = 1,
    OpponentLeft = 2,
    Timeout = 3,
};

/// The answer to `Hello`: the server's version and the id it gives this player.
struct HelloAck {
    std::string server_version;
    Uuid player_id;
    friend bool operator==(const HelloAck&, const HelloAck&) = default;
};

/// The player's place in the matchmaking queue.
struct QueueStatus {
    std::uint64_t position = 0;
    std::optional<std::uint32_t> estimated_wait;
    friend bool operator==(const QueueStatus&, const QueueStatus&) = default;
};

/// An opponent was found.
struct MatchFound {
    Uuid match_id;
    std::string opponent_nickname;
    friend bool operator==(const MatchFound&, const MatchFound&) = default;
};

/// The readiness of both players.
struct ReadyStatus {
    bool you_ready = false;
    bool opponent_ready = false;
    friend bool operator==(const ReadyStatus&, const ReadyStatus&) = default;
};

/// Fleet placement begins.
struct StartPlacement {
    Uuid match_id;
    std::optional<std::uint32_t> time_limit;
    friend bool operator==(const StartPlacement&, const StartPlacement&) = default;
};

/// The match begins; `starting_player` is true when this player fires first.
struct StartGame {
    bool starting_player = false;
    friend bool operator==(const StartGame&, const StartGame&) = default;
};

/// Whose turn it is.
struct Turn {
    bool your_turn = false;
    friend bool operator==(const Turn&, const Turn&) = default;
};

/// The outcome of one shot at square (`x`, `y`), fired by this player when `shooter_is_you`.
struct ShotResultMsg {
    bool shooter_is_you = false;
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    game::ShotResult result;
    std::optional<std::uint64_t> sunk_ship_size;
    friend bool operator==(const ShotResultMsg&, const ShotResultMsg&) = default;
};

/// The match ended.
struct GameOver {
    bool you_won = false;
    GameOverReason reason = GameOverReason::AllShipsSunk;
    friend bool operator==(const GameOver&, const GameOver&) = default;
};

/// An error reported by the server.
struct Error {
    ErrorCode code = ErrorCode::InvalidMessage;
    std::string message;
    friend bool operator==(const Error&, const Error&) = default;
};

/// The answer to `Ping`; carries nothing.
struct Pong {
    friend constexpr bool operator==(Pong, Pong) = default;
};

/// The opponent's connection dropped.
struct OpponentDisconnected {
    std::uint32_t timeout_seconds = 0;
    friend bool operator==(const OpponentDisconnected&, const OpponentDisconnected&) = default;
};

/// The player's queue entry was cancelled.
struct QueueCancelled {
    friend constexpr bool operator==(QueueCancelled, QueueCancelled) = default;
};

/// A message from the server to the client; the alternative's position is its index.
using ServerMessage =
    std::variant<HelloAck, QueueStatus, MatchFound, ReadyStatus, StartPlacement, StartGame, Turn,
                 ShotResultMsg, GameOver, Error, Pong, OpponentDisconnected, QueueCancelled>;

} // namespace shared::protocol
