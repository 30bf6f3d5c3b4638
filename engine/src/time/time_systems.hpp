#pragma once

#include "app/frame_input.hpp"

#include <engine/ecs/res.hpp>
#include <engine/time/time.hpp>

namespace engine::time::detail {

/// Input step: advances `Time` by the frame's delta.
void update_time(ecs::ResMut<Time> time, ecs::Res<app::detail::FrameInput> frame);

} // namespace engine::time::detail
