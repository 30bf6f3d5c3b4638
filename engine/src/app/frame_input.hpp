#pragma once

#include <engine/backend/backend.hpp>

namespace engine::app::detail {

/// Resource: what the backend reported for the frame being run, read by the input step.
struct FrameInput {
    backend::PlatformInput input;
};

} // namespace engine::app::detail
