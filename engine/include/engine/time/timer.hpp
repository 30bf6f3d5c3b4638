#pragma once

namespace engine::time {

/// A one-shot timer advanced by hand with the frame time: it finishes once the elapsed time
/// reaches the duration and stays finished until reset.
class Timer {
public:
    /// A timer of `duration_seconds` (not negative), elapsed 0, not finished.
    explicit Timer(double duration_seconds);

    /// Advances by `delta_seconds` (not negative); the elapsed time stops at the duration.
    void tick(double delta_seconds);
    /// Back to elapsed 0, not finished.
    void reset();
    [[nodiscard]] bool finished() const noexcept { return finished_; }
    [[nodiscard]] double elapsed() const noexcept { return elapsed_; }
    [[nodiscard]] double duration() const noexcept { return duration_; }
    /// Seconds left until it finishes; 0 once finished.
    [[nodiscard]] double remaining() const noexcept { return duration_ - elapsed_; }

private:
    double duration_;
    double elapsed_ = 0;
    bool finished_ = false;
};

} // namespace engine::time
