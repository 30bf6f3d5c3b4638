#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <limits>

namespace engine::ecs {

/// A handle to an entity: a slot index and the generation of that slot, so that a handle to a
/// despawned entity never names the entity that later reuses its slot.
struct Entity {
    std::uint32_t index = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t generation = 0;

    /// Both halves in one number, for hashing and printing.
    [[nodiscard]] constexpr std::uint64_t to_bits() const {
        return (std::uint64_t{generation} << 32U) | index;
    }
    friend constexpr bool operator==(Entity, Entity) = default;
    friend constexpr auto operator<=>(Entity, Entity) = default;
};

} // namespace engine::ecs

template <>
struct std::hash<engine::ecs::Entity> {
    std::size_t operator()(engine::ecs::Entity e) const noexcept {
        return std::hash<std::uint64_t>{}(e.to_bits());
    }
};
