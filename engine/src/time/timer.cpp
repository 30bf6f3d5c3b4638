/*
 * A countdown that accumulates ticked time up to its duration and stays finished until reset
 * clears it.
 */
#include <engine/ecs/assert.hpp>
#include <engine/time/timer.hpp>

#include <algorithm>

namespace engine::time {

Timer::Timer(double duration_seconds) : duration_(duration_seconds) {
    ENGINE_ASSERT(duration_seconds >= 0, "a timer's duration cannot be negative");
}

void Timer::tick(double delta_seconds) {
    ENGINE_ASSERT(delta_seconds >= 0, "a timer cannot run backwards");
    // Elapsed is clamped to the duration: a 1 s timer ticked by 0.7 twice ends at 1, not 1.4.
    elapsed_ = std::min(elapsed_ + delta_seconds, duration_);
    finished_ = finished_ || elapsed_ >= duration_;
}

void Timer::reset() {
    elapsed_ = 0;
    finished_ = false;
}

} // namespace engine::time
