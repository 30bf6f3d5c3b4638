#pragma once

#include <engine/ecs/assert.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/ecs/system.hpp>
#include <engine/ecs/world.hpp>

#include <algorithm>
#include <optional>

namespace engine::time {

namespace detail {

/// Resource: the earliest frame asked for in the frame being run, on the clock of
/// `Time::elapsed_seconds`. The app clears it as each frame begins and reads it as it ends.
struct FrameDeadline {
    std::optional<double> earliest;

    void request(double elapsed_seconds) {
        earliest = earliest ? std::min(*earliest, elapsed_seconds) : elapsed_seconds;
    }
};

} // namespace detail

/// System parameter: asks for a frame at a time of the frame clock, so that a timer finishes on
/// time while no input comes. Frames are event-driven: without a request the loop sleeps until
/// input arrives, and that sleep is not frame time.
///
/// A request holds until the next frame begins, whatever starts it: a system whose timer still
/// runs asks again in each frame, as it ticks the timer.
class FrameRequests {
public:
    using ParamState = ecs::ResourceSlot<detail::FrameDeadline>*;
    static ParamState init_state(ecs::World& world) {
        return &world.resource_slot<detail::FrameDeadline>();
    }
    static FrameRequests fetch(ParamState& slot, const ecs::SystemRun& /*run*/) {
        ENGINE_ASSERT(slot->value.has_value(), "frame requests need the app's time facilities");
        return FrameRequests{*slot->value};
    }

    /// Asks for a frame once `Time::elapsed_seconds` reaches `elapsed_seconds`; one at once
    /// when it already has.
    void request_frame_at(double elapsed_seconds) { deadline_->request(elapsed_seconds); }

private:
    explicit FrameRequests(detail::FrameDeadline& deadline) : deadline_(&deadline) {}
    detail::FrameDeadline* deadline_;
};

} // namespace engine::time
