#pragma once

#include <array>
#include <cstdint>

namespace shared::protocol {

/// A 16-byte identifier handed out by the server (player and match ids).
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};
    friend constexpr bool operator==(const Uuid&, const Uuid&) = default;
};

} // namespace shared::protocol
