#pragma once

#include <engine/ecs/entity.hpp>

#include <vector>

namespace engine::ecs {

/// The entity that this one hangs below. Kept consistent with `Children` by the world and the
/// commands: never insert it directly.
struct Parent {
    Entity entity;
    friend bool operator==(const Parent&, const Parent&) = default;
};

/// The entities that hang below this one, in the order they were added.
struct Children {
    std::vector<Entity> entities;
    friend bool operator==(const Children&, const Children&) = default;
};

} // namespace engine::ecs
