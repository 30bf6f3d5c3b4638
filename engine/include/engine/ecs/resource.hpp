#pragma once

#include <engine/ecs/tick.hpp>

#include <optional>

namespace engine::ecs {

/// Type-erased owner of a resource slot.
class ResourceSlotBase {
public:
    ResourceSlotBase() = default;
    ResourceSlotBase(const ResourceSlotBase&) = delete;
    ResourceSlotBase& operator=(const ResourceSlotBase&) = delete;
    virtual ~ResourceSlotBase() = default;
};

/// Where the world keeps the resource of type `T`. The slot outlives removals of the value, so
/// a system can keep a pointer to it across frames.
template <class T>
class ResourceSlot final : public ResourceSlotBase {
public:
    std::optional<T> value;
    Tick added = 0;
    Tick changed = 0;
};

} // namespace engine::ecs
