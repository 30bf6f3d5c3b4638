#pragma once

#include <chrono>
#include <optional>

namespace engine::backend {

/// When the next frame is due: one period after the previous frame began. A frame that input
/// started early moves the next one along with it, so the pace never exceeds one frame per
/// period while idle.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(Clock::duration period) : period_(period) {}

    /// Whole milliseconds to wait until the next frame is due, rounded up so that a wait never
    /// ends just short of it; 0 when it is due.
    [[nodiscard]] int milliseconds_until_due(Clock::time_point now) const;
    /// Marks the start of a frame at `now`; returns the seconds since the previous one (0 for
    /// the first).
    double begin_frame(Clock::time_point now);

private:
    Clock::duration period_;
    std::optional<Clock::time_point> previous_;
};

} // namespace engine::backend
