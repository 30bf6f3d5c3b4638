#pragma once

#include <engine/ecs/assert.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/ecs/system.hpp>
#include <engine/ecs/type_info.hpp>
#include <engine/ecs/world.hpp>

namespace engine::ecs {

namespace detail {

/// What every resource handle shares: the slot, and the ticks to judge changes by.
template <class T>
class ResourceHandle {
public:
    /// Written (or inserted) since this system's previous run; always true on its first run.
    [[nodiscard]] bool is_changed() const { return slot_->changed > last_run_; }
    /// Inserted since this system's previous run.
    [[nodiscard]] bool is_added() const { return slot_->added > last_run_; }

protected:
    ResourceHandle(ResourceSlot<T>* slot, const SystemRun& run)
        : slot_(slot), last_run_(run.last_run), this_run_(run.this_run) {}

    [[nodiscard]] const T& value() const { return *slot_->value; }
    [[nodiscard]] T& write_value() const {
        slot_->changed = this_run_;
        return *slot_->value;
    }
    [[nodiscard]] bool present() const { return slot_->value.has_value(); }

    ResourceSlot<T>* slot_;
    Tick last_run_;
    Tick this_run_;
};

template <class T>
ResourceSlot<T>* required_slot(ResourceSlot<T>* slot) {
    ENGINE_ASSERT_ABOUT(slot->value.has_value(), "required resource missing", type_name<T>());
    return slot;
}

} // namespace detail

/// System parameter: a resource that must exist, read only.
template <class T>
class Res : public detail::ResourceHandle<T> {
public:
    using ParamState = ResourceSlot<T>*;
    static ParamState init_state(World& world) { return &world.resource_slot<T>(); }
    static Res fetch(ParamState& slot, const SystemRun& run) {
        return Res{detail::required_slot(slot), run};
    }

    [[nodiscard]] const T& operator*() const { return this->value(); }
    [[nodiscard]] const T* operator->() const { return &this->value(); }

private:
    using detail::ResourceHandle<T>::ResourceHandle;
};

/// System parameter: a resource that must exist, for writing. Reading through `*` and `->` marks
/// nothing; `write()` marks the resource changed whether or not the value then differs.
template <class T>
class ResMut : public detail::ResourceHandle<T> {
public:
    using ParamState = ResourceSlot<T>*;
    static ParamState init_state(World& world) { return &world.resource_slot<T>(); }
    static ResMut fetch(ParamState& slot, const SystemRun& run) {
        return ResMut{detail::required_slot(slot), run};
    }

    [[nodiscard]] const T& operator*() const { return this->value(); }
    [[nodiscard]] const T* operator->() const { return &this->value(); }
    /// The value for writing; marks it changed for every other system.
    [[nodiscard]] T& write() const { return this->write_value(); }

private:
    using detail::ResourceHandle<T>::ResourceHandle;
};

/// System parameter: a resource that may be absent, read only. Test it before use.
template <class T>
class OptRes : public detail::ResourceHandle<T> {
public:
    using ParamState = ResourceSlot<T>*;
    static ParamState init_state(World& world) { return &world.resource_slot<T>(); }
    static OptRes fetch(ParamState& slot, const SystemRun& run) { return OptRes{slot, run}; }

    [[nodiscard]] explicit operator bool() const { return this->present(); }
    [[nodiscard]] const T& operator*() const {
        ENGINE_ASSERT_ABOUT(this->present(), "absent optional resource read", type_name<T>());
        return this->value();
    }
    [[nodiscard]] const T* operator->() const { return &**this; }

private:
    using detail::ResourceHandle<T>::ResourceHandle;
};

/// System parameter: a resource that may be absent, for writing. Test it before use.
template <class T>
class OptResMut : public detail::ResourceHandle<T> {
public:
    using ParamState = ResourceSlot<T>*;
    static ParamState init_state(World& world) { return &world.resource_slot<T>(); }
    static OptResMut fetch(ParamState& slot, const SystemRun& run) { return OptResMut{slot, run}; }

    [[nodiscard]] explicit operator bool() const { return this->present(); }
    [[nodiscard]] const T& operator*() const {
        ENGINE_ASSERT_ABOUT(this->present(), "absent optional resource read", type_name<T>());
        return this->value();
    }
    [[nodiscard]] const T* operator->() const { return &**this; }
    /// The value for writing; marks it changed for every other system.
    [[nodiscard]] T& write() const {
        ENGINE_ASSERT_ABOUT(this->present(), "absent optional resource written", type_name<T>());
        return this->write_value();
    }

private:
    using detail::ResourceHandle<T>::ResourceHandle;
};

} // namespace engine::ecs
