#pragma once

namespace engine::time {

/// The frame clock, brought up to date at the start of every frame from the backend's delta.
struct Time {
    /// Seconds since the previous frame.
    double delta_seconds = 0;
    /// Seconds since the first frame, summed from the deltas.
    double elapsed_seconds = 0;
};

} // namespace engine::time
