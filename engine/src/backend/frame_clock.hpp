#pragma once

#include <chrono>
#include <optional>

namespace engine::backend {

/// The frame time on the real clock: the time between the starts of two frames, less the time
/// spent waiting for input with no frame due. A player's click after a minute of thought then
/// reaches the game's timers as a short frame, not as a minute that has passed.
class FrameClock {
public:
    using Clock = std::chrono::steady_clock;

    /// When a frame due `due_after` seconds after the start of the previous one is due; now,
    /// before the first frame.
    [[nodiscard]] Clock::time_point deadline(double due_after, Clock::time_point now) const;
    /// Marks the start of a wait for input with no frame due: from `now` until the next frame
    /// begins, time does not count.
    void begin_idle_wait(Clock::time_point now) { idle_since_ = now; }
    /// Marks the start of a frame at `now`; returns its frame time in seconds (0 for the first).
    double begin_frame(Clock::time_point now);

private:
    std::optional<Clock::time_point> previous_;
    std::optional<Clock::time_point> idle_since_;
};

} // namespace engine::backend
