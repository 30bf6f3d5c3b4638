#pragma once

#include <shared/protocol/server_message.hpp>

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace shared::protocol {

/// Why a server text was refused.
enum class ParseErrorKind : std::uint8_t {
    EndOfInput,          ///< the text ends where a value must go on
    Syntax,              ///< not JSON at this place, or a malformed message name or enumeration
    TrailingCharacters,  ///< more than whitespace after the message
    TrailingComma,       ///< a comma before the "]" that closes the array form
    NestingTooDeep,      ///< a container opened inside 127 others
    WrongType,           ///< a value of another kind than the place expects
    WrongValue,          ///< a value of the right kind outside the field's range or names
    WrongLength,         ///< the array form with fewer than two elements
    UnlistedMessageName, ///< a message name that is none of the thirteen
    MissingField,        ///< no "type", no "data" for a payload, or a required payload field
    DuplicateField,      ///< "type", "data" or a payload field given twice
    BadUuid,             ///< a UUID field holding a string that is no UUID
};

/// A refused server text: what went wrong and where (line and column count from 1; the column
/// counts bytes).
struct ParseError {
    ParseErrorKind kind = ParseErrorKind::Syntax;
    std::string description;
    std::size_t line = 1;
    std::size_t column = 1;
};

/// The name of `kind` in CapitalisedWords, as the enumerator is spelt.
[[nodiscard]] std::string_view kind_name(ParseErrorKind kind);

/// Reads one server text, the whole of it, into a message, or refuses it as a whole.
[[nodiscard]] tl::expected<ServerMessage, ParseError> parse_server_message(std::string_view text);

} // namespace shared::protocol
