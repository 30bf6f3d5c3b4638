#include "backend/frame_clock.hpp"

#include <algorithm>

namespace engine::backend {

FrameClock::Clock::time_point FrameClock::deadline(double due_after, Clock::time_point now) const {
    if (!previous_) {
        return now;
    }
    // Rounded up: a frame that starts a hair early would find its timer not quite finished.
    return *previous_ + std::chrono::ceil<Clock::duration>(
                            std::chrono::duration<double>(std::max(due_after, 0.0)));
}

double FrameClock::begin_frame(Clock::time_point now) {
    double seconds = 0;
    if (previous_) {
        const Clock::time_point counted_until = idle_since_ ? std::min(*idle_since_, now) : now;
        seconds = std::chrono::duration<double>(
                      std::max(counted_until - *previous_, Clock::duration::zero()))
                      .count();
    }
    previous_ = now;
    idle_since_.reset();
    return seconds;
}

} // namespace engine::backend
