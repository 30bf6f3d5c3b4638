#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shared::protocol {

/// A 16-byte identifier handed out by the server (player and match ids).
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};
    friend constexpr bool operator==(const Uuid&, const Uuid&) = default;
};

/// Reads a UUID written as 32 hex digits, as 8-4-4-4-12 hex digits with hyphens, as the hyphenated
/// form in braces, or as the hyphenated form after "urn:uuid:"; hex digits of either case.
[[nodiscard]] std::optional<Uuid> parse_uuid(std::string_view text);

/// The 36-character hyphenated form in lower case: 00112233-4455-6677-8899-aabbccddeeff.
[[nodiscard]] std::string format_uuid(const Uuid& uuid);

} // namespace shared::protocol
