#pragma once

#include <engine/ecs/assert.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/ecs/system.hpp>
#include <engine/ecs/type_info.hpp>
#include <engine/ecs/world.hpp>

#include <optional>
#include <type_traits>

namespace engine::app {

/// A state type: an enumeration whose values are the screens (or modes) of the app.
template <class S>
concept StateType = std::is_enum_v<S>;

/// The resource behind a state type: its current value and at most one pending request.
template <StateType S>
struct StateStore {
    S current;
    std::optional<S> pending;
};

namespace detail {
template <StateType S>
StateStore<S>& registered_state(ecs::ResourceSlot<StateStore<S>>* slot) {
    ENGINE_ASSERT_ABOUT(slot->value.has_value(), "state type not registered (init_state)",
                        ecs::type_name<S>());
    return *slot->value;
}
} // namespace detail

/// System parameter: the current value of state `S`.
template <StateType S>
class State {
public:
    using ParamState = ecs::ResourceSlot<StateStore<S>>*;
    static ParamState init_state(ecs::World& world) {
        return &world.resource_slot<StateStore<S>>();
    }
    static State fetch(ParamState& slot, const ecs::SystemRun&) {
        return State{detail::registered_state(slot).current};
    }

    [[nodiscard]] S get() const noexcept { return *current_; }
    [[nodiscard]] S operator*() const noexcept { return *current_; }

private:
    explicit State(const S& current) : current_(&current) {}
    const S* current_;
};

/// System parameter: requests the next value of state `S`. The request is written at once and
/// taken at the start of the next frame; the last one written wins, and a request for the current
/// value changes nothing.
template <StateType S>
class NextState {
public:
    using ParamState = ecs::ResourceSlot<StateStore<S>>*;
    static ParamState init_state(ecs::World& world) {
        return &world.resource_slot<StateStore<S>>();
    }
    static NextState fetch(ParamState& slot, const ecs::SystemRun&) {
        return NextState{detail::registered_state(slot).pending};
    }

    void set(S next) { *pending_ = next; }

private:
    explicit NextState(std::optional<S>& pending) : pending_(&pending) {}
    std::optional<S>* pending_;
};

} // namespace engine::app
