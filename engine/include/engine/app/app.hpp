#pragma once

#include <engine/app/app_exit.hpp>
#include <engine/app/schedule.hpp>
#include <engine/app/state.hpp>
#include <engine/backend/backend.hpp>
#include <engine/ecs/assert.hpp>
#include <engine/ecs/command_queue.hpp>
#include <engine/ecs/event.hpp>
#include <engine/ecs/system.hpp>
#include <engine/ecs/type_info.hpp>
#include <engine/ecs/world.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine::ui::detail {
class UiPipeline;
} // namespace engine::ui::detail

namespace engine::app {

class App;

/// A unit of set-up: registers resources, events and systems on the app in `build`.
template <class P>
concept Plugin = requires(const P& plugin, App& app) {
    plugin.build(app);
};

namespace detail {

/// The per-value enter and exit schedules of one state type, type-erased for the frame loop.
class StateDriverBase {
public:
    StateDriverBase() = default;
    StateDriverBase(const StateDriverBase&) = delete;
    StateDriverBase& operator=(const StateDriverBase&) = delete;
    virtual ~StateDriverBase() = default;

    /// Runs the enter systems of the initial value and applies their commands.
    virtual void enter_initial(ecs::World& world, ecs::CommandQueue& commands) = 0;
    /// Takes the pending request; when it names another value: exit, apply, enter, apply.
    virtual void run_transition(ecs::World& world, ecs::CommandQueue& commands) = 0;
    /// Whether a request waits for the next transition step.
    [[nodiscard]] virtual bool has_pending(const ecs::World& world) const = 0;
};

template <StateType S>
class StateDriver final : public StateDriverBase {
public:
    Schedule& on_enter(S value) { return schedule_for(enter_, value); }
    Schedule& on_exit(S value) { return schedule_for(exit_, value); }

    void enter_initial(ecs::World& world, ecs::CommandQueue& commands) override {
        run(enter_, store(world).current, world, commands);
    }
    void run_transition(ecs::World& world, ecs::CommandQueue& commands) override {
        StateStore<S>& s = store(world);
        if (!s.pending) {
            return;
        }
        const S next = *s.pending;
        s.pending.reset();
        if (next == s.current) {
            return;
        }
        const S previous = s.current;
        s.current = next;
        run(exit_, previous, world, commands);
        run(enter_, next, world, commands);
    }
    [[nodiscard]] bool has_pending(const ecs::World& world) const override {
        return world.resource<StateStore<S>>()->pending.has_value();
    }

private:
    using Schedules = std::vector<std::pair<S, Schedule>>;

    static StateStore<S>& store(ecs::World& world) {
        // Through the slot: taking a request is the loop's bookkeeping, not a write by a system.
        return *world.resource_slot<StateStore<S>>().value;
    }
    static Schedule& schedule_for(Schedules& schedules, S value) {
        for (auto& [v, schedule] : schedules) {
            if (v == value) {
                return schedule;
            }
        }
        return schedules.emplace_back(value, Schedule{}).second;
    }
    static void run(Schedules& schedules, S value, ecs::World& world, ecs::CommandQueue& commands) {
        for (auto& [v, schedule] : schedules) {
            if (v == value) {
                schedule.run(world, commands);
            }
        }
        commands.apply(world);
    }

    Schedules enter_;
    Schedules exit_;
};

} // namespace detail

/// The application: a world, its schedules and the frame loop over a backend.
///
/// A frame: input (time, keyboard, pointer, button interaction), state transitions, the per-frame
/// systems with their commands applied, event buffers advanced, then layout and drawing, each
/// only when something they depend on changed. Start-up systems and the initial states' enter
/// systems run before the first frame.
///
/// Frames are event-driven. Input, a window event, a wake from another thread or a frame asked
/// for with `time::FrameRequests` starts a frame, and the next one follows at once, since the
/// systems run in no fixed order and one that ran early sees only then what a later one wrote.
/// Frames keep following while one leaves work behind (a transition, a state request, events
/// sent, commands applied, a new layout); after a frame that left none, the loop waits for the
/// earliest frame asked for, or for input. Writes to resources and components alone leave no
/// work: a timer ticked in every frame must not keep the loop awake.
class App {
public:
    /// An app with the engine's default facilities (time, keyboard, pointer, UI, the exit event)
    /// and no backend yet.
    App();
    /// The same, running over `backend`.
    explicit App(std::unique_ptr<backend::Backend> backend);
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    /// The platform the frames run on; must be set before the first frame.
    void set_backend(std::unique_ptr<backend::Backend> backend);
    [[nodiscard]] backend::Backend* backend() noexcept { return backend_.get(); }

    /// Calls `build` of each plugin, in order.
    template <Plugin... Ps>
    App& add_plugins(const Ps&... plugins) {
        (plugins.build(*this), ...);
        return *this;
    }
    /// Adds systems to the schedule named by `label`.
    template <class Label, ecs::SystemFunction... Fs>
    App& add_systems(Label label, Fs... systems) {
        (schedule_of(label).add(ecs::make_system(systems, world_), std::nullopt), ...);
        return *this;
    }
    /// Adds per-frame systems that run only while `condition` holds.
    template <ecs::SystemFunction... Fs>
    App& add_systems(UpdateLabel label, const Condition& condition, Fs... systems) {
        (schedule_of(label).add(ecs::make_system(systems, world_), condition), ...);
        return *this;
    }
    /// Registers state type `S` with its initial value; it is entered before the first frame.
    template <StateType S>
    App& init_state(S initial) {
        ENGINE_ASSERT_ABOUT(!started_, "init_state after start-up", ecs::type_name<S>());
        ENGINE_ASSERT_ABOUT(!world_.contains_resource<StateStore<S>>(),
                            "state type registered twice", ecs::type_name<S>());
        world_.insert_resource(StateStore<S>{initial, std::nullopt});
        entered_states_.push_back(&driver<S>());
        return *this;
    }
    /// Registers event type `T`; registering it again does nothing.
    template <class T>
    App& add_event() {
        if (!world_.contains_resource<ecs::Events<T>>()) {
            world_.insert_resource(ecs::Events<T>{});
            event_updaters_.push_back(
                [](ecs::World& world) { world.resource_slot<ecs::Events<T>>().value->update(); });
            event_counters_.push_back([](const ecs::World& world) {
                return world.resource<ecs::Events<T>>()->next_id();
            });
        }
        return *this;
    }
    /// Inserts `T{}` unless a `T` is already there.
    template <class T>
    App& init_resource() {
        world_.init_resource<T>();
        return *this;
    }
    /// Inserts or replaces the resource `T`.
    template <class T>
    App& insert_resource(T value) {
        world_.insert_resource(std::move(value));
        return *this;
    }
    [[nodiscard]] ecs::World& world() noexcept { return world_; }
    [[nodiscard]] const ecs::World& world() const noexcept { return world_; }

    /// Runs each frame's per-frame systems in an order shuffled from `seed`, to show that no
    /// system depends on another's place in the frame.
    void set_system_order_seed(std::uint64_t seed);

    /// Runs one frame (start-up first, the first time).
    void update();
    /// Runs frames until an `AppExit` event or the window's close request; returns the exit.
    AppExit run();
    /// Set once the loop should end: after an `AppExit` or a close request.
    [[nodiscard]] const std::optional<AppExit>& exit_status() const noexcept { return exit_; }
    /// How many frames ran the layout / handed a picture to the backend.
    [[nodiscard]] std::uint64_t layout_count() const noexcept { return layout_count_; }
    [[nodiscard]] std::uint64_t draw_count() const noexcept { return draw_count_; }
    /// How the backend may wait before the next frame, as the frames run so far left it.
    [[nodiscard]] const backend::FrameWait& next_frame_wait() const noexcept { return next_wait_; }

private:
    Schedule& schedule_of(StartupLabel) { return startup_; }
    Schedule& schedule_of(UpdateLabel) { return update_; }
    template <StateType S>
    Schedule& schedule_of(OnEnter<S> label) {
        return driver<S>().on_enter(label.state);
    }
    template <StateType S>
    Schedule& schedule_of(OnExit<S> label) {
        return driver<S>().on_exit(label.state);
    }
    template <StateType S>
    detail::StateDriver<S>& driver() {
        auto [it, inserted] = state_drivers_.try_emplace(ecs::type_key<S>());
        if (inserted) {
            it->second = std::make_unique<detail::StateDriver<S>>();
        }
        return static_cast<detail::StateDriver<S>&>(*it->second);
    }
    void start();
    void read_exit_events();
    [[nodiscard]] bool has_pending_transition() const;
    [[nodiscard]] std::uint64_t count_events() const;

    ecs::World world_;
    std::unique_ptr<backend::Backend> backend_;
    ecs::CommandQueue commands_;
    Schedule startup_;
    Schedule input_;
    Schedule update_;
    std::unordered_map<ecs::TypeKey, std::unique_ptr<detail::StateDriverBase>> state_drivers_;
    // Transitions run in the order the state types were registered.
    std::vector<detail::StateDriverBase*> entered_states_;
    std::vector<void (*)(ecs::World&)> event_updaters_;
    // Per event type, the sequence number of its next event: a sum that grows when any is sent.
    std::vector<std::uint64_t (*)(const ecs::World&)> event_counters_;
    std::unique_ptr<ui::detail::UiPipeline> ui_;
    std::optional<std::mt19937_64> shuffle_;
    std::uint64_t exit_cursor_ = 0;
    std::optional<AppExit> exit_;
    // How the backend may wait before the next frame, and whether that frame only follows up
    // on the one before (rather than answering input, a wake or a frame asked for).
    backend::FrameWait next_wait_ = backend::FrameWait::at_once();
    bool follow_up_ = false;
    bool started_ = false;
    std::uint64_t layout_count_ = 0;
    std::uint64_t draw_count_ = 0;
};

} // namespace engine::app
