#pragma once

#include <SDL.h>

#include <utility>

namespace engine::backend {

/// The SDL user event that `engine::app::wake_main_loop` pushes while a window's event queue
/// takes it. Made by SDL_RegisterEvents once the video subsystem is up.
class WakeEvent {
public:
    /// Registers the event type and lets other threads push it until the object goes.
    WakeEvent();
    WakeEvent(WakeEvent&& other) noexcept : type_(std::exchange(other.type_, 0)) {}
    WakeEvent& operator=(WakeEvent&&) = delete;
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    /// Whether `event` is a wake (and nothing else: it carries no input).
    [[nodiscard]] bool is_wake(const SDL_Event& event) const {
        return type_ != 0 && event.type == type_;
    }

private:
    Uint32 type_; // 0 once moved from, or when SDL had no event type left
};

} // namespace engine::backend
