/*
 * Keeps only the start time of the previous frame: milliseconds_until_due measures the wait from
 * it, and begin_frame replaces it.
 */
#include "backend/frame_pacer.hpp"

namespace engine::backend {

int FramePacer::milliseconds_until_due(Clock::time_point now) const {
    if (!previous_) {
        return 0;
    }
    const Clock::duration left = *previous_ + period_ - now;
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    // Rounding up means a remainder of 0.2 ms waits 1 ms, not 0.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

double FramePacer::begin_frame(Clock::time_point now) {
    const double seconds =
        previous_ ? std::chrono::duration<double>(now - *previous_).count() : 0.0;
    previous_ = now;
    return seconds;
}

} // namespace engine::backend
