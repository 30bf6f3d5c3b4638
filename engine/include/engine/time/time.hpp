#pragma once

namespace engine::time {

/// The frame clock, brought up to date at the start of every frame from the backend's delta.
/// Frames are event-driven, and the time the loop sleeps waiting for input with no frame asked
/// for is not frame time: a frame that ends a long idle wait advances the clock by little more
/// than the previous frame took. Ask for frames at a time with `FrameRequests`.
struct Time {
    /// Seconds since the previous frame, idle sleep left out.
    double delta_seconds = 0;
    /// Seconds since the first frame, summed from the deltas.
    double elapsed_seconds = 0;
};

} // namespace engine::time
