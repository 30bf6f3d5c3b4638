#pragma once

#include <engine/ecs/tick.hpp>
#include <engine/ecs/world.hpp>

#include <concepts>
#include <memory>
#include <tuple>
#include <type_traits>

namespace engine::ecs {

class CommandQueue;

/// What a parameter sees of the run it is fetched for.
struct SystemRun {
    World& world;
    /// Where `Commands` queue; applied by whoever runs the step.
    CommandQueue& commands;
    /// The tick of this system's previous run (0 before the first: everything counts as new).
    Tick last_run;
    /// The tick of this run; writes made through the parameters carry it.
    Tick this_run;
};

/// A type that a system can take as a parameter: per-system state made once, and a value fetched
/// from that state for every run.
template <class P>
concept SystemParam = requires(World& world, typename P::ParamState& state, const SystemRun& run) {
    { P::init_state(world) } -> std::same_as<typename P::ParamState>;
    { P::fetch(state, run) } -> std::same_as<P>;
};

/// A free function usable as a system: it returns nothing and every parameter is a system
/// parameter (by value, or by reference to one).
template <class F>
concept SystemFunction = std::is_function_v<std::remove_pointer_t<F>>;

/// A scheduled unit of work that remembers when it last ran.
class System {
public:
    System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;
    virtual ~System() = default;

    /// Runs once at a fresh tick; writes made by it carry that tick.
    void run(World& world, CommandQueue& commands) {
        const Tick this_run = world.increment_change_tick();
        run_at(SystemRun{world, commands, last_run_, this_run});
        last_run_ = this_run;
    }
    [[nodiscard]] Tick last_run() const noexcept { return last_run_; }

protected:
    virtual void run_at(const SystemRun& run) = 0;

private:
    Tick last_run_ = 0;
};

namespace detail {

template <class... Ps>
class FunctionSystem final : public System {
public:
    using Function = void (*)(Ps...);

    FunctionSystem(Function fn, World& world)
        : fn_(fn), states_(std::remove_cvref_t<Ps>::init_state(world)...) {}

private:
    void run_at(const SystemRun& run) override {
        // Braced initialisation fetches left to right; the tuple lets a system take its
        // parameters by value or by reference alike.
        std::apply(
            [&](auto&... states) {
                std::tuple<std::remove_cvref_t<Ps>...> params{
                    std::remove_cvref_t<Ps>::fetch(states, run)...};
                std::apply(fn_, params);
            },
            states_);
    }

    Function fn_;
    std::tuple<typename std::remove_cvref_t<Ps>::ParamState...> states_;
};

} // namespace detail

/// Wraps a free function as a system; its parameters' state is made against `world`.
template <class... Ps>
requires(SystemParam<std::remove_cvref_t<Ps>>&&...)
    [[nodiscard]] std::unique_ptr<System> make_system(void (*fn)(Ps...), World& world) {
    return std::make_unique<detail::FunctionSystem<Ps...>>(fn, world);
}

} // namespace engine::ecs
