/*
 * Holds systems, each with an optional condition, and runs them over a world either in the order
 * they were added or in a new random permutation drawn from the caller's generator on every call.
 */
#include <engine/app/schedule.hpp>

#include <algorithm>
#include <numeric>

namespace engine::app {

void Schedule::add(std::unique_ptr<ecs::System> system, std::optional<Condition> condition) {
    entries_.push_back(Entry{std::move(system), std::move(condition)});
    // Keeps the index buffer as long as the entry list, so run_shuffled can refill it without
    // allocating.
    order_.resize(entries_.size());
}

void Schedule::run(ecs::World& world, ecs::CommandQueue& commands) {
    for (Entry& entry : entries_) {
        run_entry(entry, world, commands);
    }
}

void Schedule::run_shuffled(ecs::World& world, ecs::CommandQueue& commands,
                            std::mt19937_64& random) {
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    std::shuffle(order_.begin(), order_.end(), random);
    for (const std::size_t i : order_) {
        run_entry(entries_[i], world, commands);
    }
}

void Schedule::run_entry(Entry& entry, ecs::World& world, ecs::CommandQueue& commands) {
    // With no condition the system always runs.
    if (!entry.condition || (*entry.condition)(world)) {
        entry.system->run(world, commands);
    }
}

} // namespace engine::app
