#include "backend/sdl_backend_state.hpp"

#include <engine/input/key.hpp>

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
        return true; // another thread has news for this frame's systems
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

} // namespace

PlatformInput SdlBackend::wait_for_frame() {
    PlatformInput input;
    bool woken = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        woken = add_event(event, input, *state_->renderer, state_->wake) || woken;
    }
    // Events that change nothing (focus, key repeats, text input) do not start a frame early;
    // the wait resumes with what is left of the period.
    while (!woken) {
        const int wait = state_->pacer.milliseconds_until_due(FramePacer::Clock::now());
        if (wait == 0) {
            break;
        }
        if (SDL_WaitEventTimeout(&event, wait) == 0) {
            continue; // timed out: the next turn finds the frame due
        }
        woken = add_event(event, input, *state_->renderer, state_->wake);
        while (SDL_PollEvent(&event) != 0) {
            woken = add_event(event, input, *state_->renderer, state_->wake) || woken;
        }
    }
    input.delta_seconds = state_->pacer.begin_frame(FramePacer::Clock::now());
    return input;
}

} // namespace engine::backend
