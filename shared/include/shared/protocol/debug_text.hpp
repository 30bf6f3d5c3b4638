#pragma once

#include <shared/game.hpp>
#include <shared/protocol/server_message.hpp>
#include <shared/protocol/uuid.hpp>

#include <string>
#include <string_view>

namespace shared::protocol {

/// The one-line form in which log lines show a server message: `Pong`, or
/// `Turn { your_turn: false }` with each field in declaration order.
[[nodiscard]] std::string debug_text(const ServerMessage& message);

/// The code's name alone, as in `AlreadyShot`.
[[nodiscard]] std::string_view debug_text(ErrorCode code);

/// The reason's name alone, as in `OpponentLeft`.
[[nodiscard]] std::string_view debug_text(GameOverReason reason);

/// The hyphenated lower-case form, without quotes.
[[nodiscard]] std::string debug_text(const Uuid& uuid);

/// `text` between double quotes, with control, format, separator and combining characters
/// escaped so that a log line stays one readable line. A byte that is not part of valid UTF-8 is
/// shown as \xNN.
[[nodiscard]] std::string debug_text(std::string_view text);

/// "Miss", "Hit" or "Sunk(3)".
using game::debug_text;

} // namespace shared::protocol
