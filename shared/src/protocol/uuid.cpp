/*
 * Reads and writes 128-bit identifiers as hex text. parse_uuid chooses a form by length alone: 32
 * bare digits, 36 digits and hyphens in the 8-4-4-4-12 form, that form inside braces, or that form
 * after the lower-case "urn:uuid:" prefix. After the length and any wrapper are checked,
 * parse_digits fills the bytes two hex digits each. format_uuid always writes the 36-character
 * hyphenated lower-case form.
 */
#include "hex.hpp"

#include <shared/protocol/uuid.hpp>

#include <cstddef>

namespace shared::protocol {
namespace {

constexpr std::size_t simple_length = 32;
constexpr std::size_t hyphenated_length = 36;
constexpr std::string_view urn_prefix = "urn:uuid:";
constexpr std::string_view hex_digits = "0123456789abcdef";

using detail::hex_value;

// Offsets in the 36-character text: 8 digits, then a hyphen at 8; 4 more digits put the next at
// 13, then 18 and 23.
[[nodiscard]] constexpr bool is_hyphen_position(std::size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

/// Reads 32 hex digits, with hyphens exactly at the four places of the 8-4-4-4-12 form when
/// `hyphenated`.
[[nodiscard]] std::optional<Uuid> parse_digits(std::string_view text, bool hyphenated) {
    Uuid uuid;
    std::size_t nibble = 0;
    // `nibble` counts digits only; the caller's length check, with four hyphens in the hyphenated
    // forms, leaves exactly 32 digits.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (hyphenated && is_hyphen_position(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            continue;
        }
        const int value = hex_value(text[i]);
        if (value < 0) {
            return std::nullopt;
        }
        auto& byte = uuid.bytes[nibble / 2];
        // An even nibble overwrites the byte with its high half, so the byte's earlier contents
        // never matter; an odd one ORs in the low half: "a5" gives 0xa0, then 0xa5.
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? value << 4 : byte | value);
        ++nibble;
    }
    return uuid;
}

} // namespace

std::optional<Uuid> parse_uuid(std::string_view text) {
    switch (text.size()) {
    case simple_length:
        return parse_digits(text, false);
    case hyphenated_length:
        return parse_digits(text, true);
    case hyphenated_length + 2:
        // 38 characters: the hyphenated form with one brace on each side.
        if (text.front() != '{' || text.back() != '}') {
            return std::nullopt;
        }
        return parse_digits(text.substr(1, hyphenated_length), true);
    case hyphenated_length + urn_prefix.size():
        // The prefix is matched in lower case only; "URN:UUID:" is refused.
        if (!text.starts_with(urn_prefix)) {
            return std::nullopt;
        }
        return parse_digits(text.substr(urn_prefix.size()), true);
    default:
        return std::nullopt;
    }
}

std::string format_uuid(const Uuid& uuid) {
    std::string text;
    text.reserve(hyphenated_length);
    for (std::size_t i = 0; i < uuid.bytes.size(); ++i) {
        // A hyphen before bytes 4, 6, 8 and 10 groups the 32 digits 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(hex_digits[uuid.bytes[i] >> 4]);
        text.push_back(hex_digits[uuid.bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace shared::protocol
