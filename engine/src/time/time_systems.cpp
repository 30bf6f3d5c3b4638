/*
 * Advances the shared Time resource each frame from the frame input's delta, accumulating elapsed
 * seconds.
 */
#include "time/time_systems.hpp"

namespace engine::time::detail {

void update_time(ecs::ResMut<Time> time, ecs::Res<app::detail::FrameInput> frame) {
    Time& t = time.write();
    t.delta_seconds = frame->input.delta_seconds;
    t.elapsed_seconds += frame->input.delta_seconds;
}

} // namespace engine::time::detail
