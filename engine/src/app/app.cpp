#include "app/frame_input.hpp"
#include "input/input_systems.hpp"
#include "time/time_systems.hpp"
#include "ui_systems/interaction.hpp"
#include "ui_systems/ui_pipeline.hpp"

#include <engine/app/app.hpp>
#include <engine/input/keyboard.hpp>
#include <engine/input/pointer.hpp>
#include <engine/time/time.hpp>

namespace engine::app {

App::App() : ui_(std::make_unique<ui::detail::UiPipeline>(world_)) {
    world_.insert_resource(time::Time{});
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
    backend::PlatformInput input = backend_->wait_for_frame();
    if (input.close_requested) {
        exit_ = AppExit::success();
        return;
    }
    const bool redraw_requested = input.redraw_requested;
    world_.resource_slot<detail::FrameInput>().value->input = std::move(input);

    input_.run(world_, commands_);
    commands_.apply(world_);
    for (detail::StateDriverBase* state : entered_states_) {
        state->run_transition(world_, commands_);
    }
    if (shuffle_) {
        update_.run_shuffled(world_, commands_, *shuffle_);
    } else {
        update_.run(world_, commands_);
    }
    commands_.apply(world_);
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
