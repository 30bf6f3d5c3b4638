#include "app/frame_input.hpp"
#include "input/input_systems.hpp"
#include "time/time_systems.hpp"
#include "ui_systems/interaction.hpp"
#include "ui_systems/ui_pipeline.hpp"

#include <engine/app/app.hpp>
#include <engine/input/keyboard.hpp>
#include <engine/input/pointer.hpp>
#include <engine/time/frame_requests.hpp>
#include <engine/time/time.hpp>

#include <algorithm>

namespace engine::app {
namespace {

/// Whether the platform brought anything a system may react to.
bool brings_news(const backend::PlatformInput& input) {
    return !input.keys_down.empty() || !input.keys_up.empty() || input.pointer || input.left_down ||
           input.left_up || input.redraw_requested || input.woken;
}

} // namespace

App::App() : ui_(std::make_unique<ui::detail::UiPipeline>(world_)) {
    world_.insert_resource(time::Time{});
    world_.insert_resource(time::detail::FrameDeadline{});
    world_.insert_resource(input::Keyboard{});
    world_.insert_resource(input::Pointer{});
    world_.insert_resource(input::detail::PendingRelease{});
    world_.insert_resource(detail::FrameInput{});
    add_event<AppExit>();
    // Fixed order: time, then the devices, then the buttons that read the pointer.
    input_.add(ecs::make_system(&time::detail::update_time, world_), std::nullopt);
    input_.add(ecs::make_system(&input::detail::update_keyboard, world_), std::nullopt);
    input_.add(ecs::make_system(&input::detail::update_pointer, world_), std::nullopt);
    input_.add(ecs::make_system(&ui::detail::update_interaction, world_), std::nullopt);
}

App::App(std::unique_ptr<backend::Backend> backend) : App() {
    set_backend(std::move(backend));
}

App::~App() = default;

void App::set_backend(std::unique_ptr<backend::Backend> backend) {
    ENGINE_ASSERT(backend != nullptr, "set_backend with no backend");
    backend_ = std::move(backend);
}

void App::set_system_order_seed(std::uint64_t seed) {
    shuffle_.emplace(seed);
}

void App::start() {
    startup_.run(world_, commands_);
    commands_.apply(world_);
    for (detail::StateDriverBase* state : entered_states_) {
        state->enter_initial(world_, commands_);
    }
    started_ = true;
}

void App::update() {
    ENGINE_ASSERT(backend_ != nullptr, "a frame needs a backend (set_backend)");
    ENGINE_ASSERT(!exit_, "update after the app has exited");
    if (!started_) {
        start();
    }
    backend::PlatformInput input = backend_->wait_for_frame(next_wait_);
    if (input.close_requested) {
        exit_ = AppExit::success();
        return;
    }
    // A frame that answers something always gets a follow-up, for the systems that ran before
    // the one that reacted.
    const bool answered = !follow_up_ || brings_news(input);
    const bool redraw_requested = input.redraw_requested;
    world_.resource_slot<detail::FrameInput>().value->input = std::move(input);
    // Through the slot: clearing last frame's requests is bookkeeping, not a write by a system.
    time::detail::FrameDeadline& deadline =
        *world_.resource_slot<time::detail::FrameDeadline>().value;
    deadline.earliest.reset();

    input_.run(world_, commands_);
    commands_.apply(world_);
    const std::uint64_t events_before = count_events();
    const bool transition = has_pending_transition();
    for (detail::StateDriverBase* state : entered_states_) {
        state->run_transition(world_, commands_);
    }
    if (shuffle_) {
        update_.run_shuffled(world_, commands_, *shuffle_);
    } else {
        update_.run(world_, commands_);
    }
    const bool commanded = !commands_.empty();
    commands_.apply(world_);
    const bool events_sent = count_events() != events_before;
    for (const auto advance : event_updaters_) {
        advance(world_);
    }

    const bool laid_out = ui_->lay_out(world_, *backend_);
    if (laid_out) {
        ++layout_count_;
    }
    if (ui_->draw(world_, *backend_, laid_out, redraw_requested)) {
        ++draw_count_;
    }
    read_exit_events();

    // Work for the next frame: a request is taken there, an event sent after its reader ran is
    // read there, and a new layout may have put a button under the resting pointer, which only
    // its input step notices.
    follow_up_ =
        answered || transition || has_pending_transition() || commanded || events_sent || laid_out;
    if (follow_up_) {
        next_wait_ = backend::FrameWait::at_once();
    } else if (deadline.earliest) {
        const double now = world_.resource<time::Time>()->elapsed_seconds;
        next_wait_ = backend::FrameWait::until(std::max(0.0, *deadline.earliest - now));
    } else {
        next_wait_ = backend::FrameWait::for_input();
    }
}

bool App::has_pending_transition() const {
    return std::any_of(
        entered_states_.begin(), entered_states_.end(),
        [this](const detail::StateDriverBase* state) { return state->has_pending(world_); });
}

std::uint64_t App::count_events() const {
    std::uint64_t sent = 0;
    for (const auto count : event_counters_) {
        sent += count(world_);
    }
    return sent;
}

void App::read_exit_events() {
    const ecs::Events<AppExit>& events = *world_.resource<ecs::Events<AppExit>>();
    const auto [older, current] = events.since(exit_cursor_);
    exit_cursor_ = events.next_id();
    if (!older.empty()) {
        exit_ = older.front();
    } else if (!current.empty()) {
        exit_ = current.front();
    }
}

AppExit App::run() {
    while (!exit_) {
        update();
    }
    return *exit_;
}

} // namespace engine::app
