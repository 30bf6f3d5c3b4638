#include "backend/sdl_backend_state.hpp"

#include <engine/input/key.hpp>
#include <engine/log/logger.hpp>

#include <chrono>
#include <utility>

namespace engine::backend {
namespace {

// SDL reports positions in window coordinates, which are the logical pixels: on a
// high-density display the drawable, not the window, has the extra pixels.
ui::Vec2 logical_position(Sint32 x, Sint32 y) {
    return {static_cast<float>(x), static_cast<float>(y)};
}

/// Adds `event` to `input`; returns whether it is something a frame should react to.
bool add_event(const SDL_Event& event, PlatformInput& input, Renderer& renderer,
               const WakeEvent& wake) {
    if (wake.is_wake(event)) {
        input.woken = true; // another thread has news for this frame's systems
        return true;
    }
    switch (event.type) {
    case SDL_QUIT:
        input.close_requested = true;
        return true;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            input.close_requested = true;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            input.redraw_requested = true;
            return true;
        default:
            return false;
        }
    case SDL_RENDER_DEVICE_RESET:
        // The textures went with the device.
        renderer.forget_textures();
        input.redraw_requested = true;
        return true;
    case SDL_RENDER_TARGETS_RESET:
        input.redraw_requested = true;
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Repeats are not presses: holding R must turn the ship once.
        const auto scancode = static_cast<std::size_t>(event.key.keysym.scancode);
        if (event.key.repeat != 0 || scancode == 0 || scancode >= input::KEY_COUNT) {
            return false;
        }
        const auto key = static_cast<input::Key>(scancode);
        (event.type == SDL_KEYDOWN ? input.keys_down : input.keys_up).push_back(key);
        return true;
    }
    case SDL_MOUSEMOTION:
        input.pointer = logical_position(event.motion.x, event.motion.y);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        input.pointer = logical_position(event.button.x, event.button.y);
        if (event.button.button == SDL_BUTTON_LEFT) {
            (event.type == SDL_MOUSEBUTTONDOWN ? input.left_down : input.left_up) = true;
        }
        return true;
    default:
        return false;
    }
}

/// Adds every event already queued to `input`; returns whether one should start a frame.
bool drain_events(PlatformInput& input, Renderer& renderer, const WakeEvent& wake) {
    bool news = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        news = add_event(event, input, renderer, wake) || news;
    }
    return news;
}

/// Milliseconds from `now` to `deadline`, rounded up so that a wait never ends just short of it;
/// 0 once it has passed.
int milliseconds_until(FrameClock::Clock::time_point deadline, FrameClock::Clock::time_point now) {
    if (deadline <= now) {
        return 0;
    }
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
}

} // namespace

PlatformInput SdlBackend::wait_for_frame(const FrameWait& wait) {
    PlatformInput input;
    Renderer& renderer = *state_->renderer;
    bool news = drain_events(input, renderer, state_->wake);
    const auto started = FrameClock::Clock::now();
    std::optional<FrameClock::Clock::time_point> deadline;
    if (wait.due_after) {
        deadline = state_->clock.deadline(*wait.due_after, started);
    } else {
        state_->clock.begin_idle_wait(started);
    }
    // Events that change nothing (focus, key repeats, text input) do not start a frame; the
    // wait resumes towards the same deadline.
    while (!news) {
        int timeout = -1; // nothing due: sleep until an event comes
        if (deadline) {
            timeout = milliseconds_until(*deadline, FrameClock::Clock::now());
            if (timeout == 0) {
                break;
            }
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout) == 0) {
            if (timeout < 0) {
                // An endless wait ends without an event only when the queue is broken; pausing
                // keeps that from turning into a spin, and one line says why.
                if (!std::exchange(state_->wait_failed, true)) {
                    log::logger("engine::backend")
                        ->error("Error esperando eventos: {}", SDL_GetError());
                }
                SDL_Delay(100);
            }
            continue;
        }
        news = add_event(event, input, renderer, state_->wake);
        news = drain_events(input, renderer, state_->wake) || news;
    }
    input.delta_seconds = state_->clock.begin_frame(FrameClock::Clock::now());
    return input;
}

} // namespace engine::backend
