#pragma once

#include <engine/app/state.hpp>
#include <engine/ecs/command_queue.hpp>
#include <engine/ecs/system.hpp>
#include <engine/ecs/world.hpp>

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace engine::app {

/// Schedule label: runs once, before the initial states are entered.
struct StartupLabel {};
inline constexpr StartupLabel Startup{};

/// Schedule label: runs every frame, after the state transitions.
struct UpdateLabel {};
inline constexpr UpdateLabel Update{};

/// Schedule label: runs when state `S` takes the value `state`.
template <StateType S>
struct OnEnter {
    S state;
};
template <class S>
OnEnter(S) -> OnEnter<S>;

/// Schedule label: runs when state `S` leaves the value `state`.
template <StateType S>
struct OnExit {
    S state;
};
template <class S>
OnExit(S) -> OnExit<S>;

/// A run condition: a per-frame system runs only in frames where it holds.
class Condition {
public:
    template <class F>
    requires std::is_invocable_r_v<bool, const F&, const ecs::World&>
    explicit Condition(F test) : test_(std::move(test)) {}

    [[nodiscard]] bool operator()(const ecs::World& world) const { return test_(world); }

private:
    std::function<bool(const ecs::World&)> test_;
};

/// The condition that state `S` currently has the value `state`.
template <StateType S>
[[nodiscard]] Condition in_state(S state) {
    return Condition{[state](const ecs::World& world) {
        const StateStore<S>* store = world.resource<StateStore<S>>();
        return store != nullptr && store->current == state;
    }};
}

/// An ordered list of systems, each with an optional run condition.
class Schedule {
public:
    void add(std::unique_ptr<ecs::System> system, std::optional<Condition> condition);
    /// Runs every system whose condition holds, in the order added.
    void run(ecs::World& world, ecs::CommandQueue& commands);
    /// The same in an order shuffled by `random`.
    void run_shuffled(ecs::World& world, ecs::CommandQueue& commands, std::mt19937_64& random);
    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }

private:
    struct Entry {
        std::unique_ptr<ecs::System> system;
        std::optional<Condition> condition;
    };
    void run_entry(Entry& entry, ecs::World& world, ecs::CommandQueue& commands);

    std::vector<Entry> entries_;
    std::vector<std::size_t> order_;
};

} // namespace engine::app
