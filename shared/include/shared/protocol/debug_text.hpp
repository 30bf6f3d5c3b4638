#pragma once

#include <shared/game.hpp>
#include <shared/protocol/server_message.hpp>
#include <shared/protocol/uuid.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace shared::protocol {

/// Whether the debug text of a text stands between double quotes.
enum class Quotes : std::uint8_t {
    Around, ///< as a field inside a message's debug text
    None,   ///< as a text placed alone in a log line
};

/// The one-line form in which log lines show a server message: `Pong`, or
/// `Turn { your_turn: false }` with each field in declaration order.
[[nodiscard]] std::string debug_text(const ServerMessage& message);

/// As `debug_text(message)`, with each text field kept to `text_limit` characters as
/// `debug_text(text, text_limit)` keeps it.
[[nodiscard]] std::string debug_text(const ServerMessage& message, std::size_t text_limit);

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

/// The debug text of `text` kept to at most `limit` characters (code points) of its escaped
/// form, quotes aside. A longer one stops after the last whole character or escape that fits,
/// and "... (N more)" follows, after the closing quote, where N counts the characters of the
/// escaped form left out. One that fits is `debug_text(text)`, without quotes under
/// `Quotes::None`.
[[nodiscard]] std::string debug_text(std::string_view text, std::size_t limit,
                                     Quotes quotes = Quotes::Around);

/// "Miss", "Hit" or "Sunk(3)".
using game::debug_text;

} // namespace shared::protocol
