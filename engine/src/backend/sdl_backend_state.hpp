#pragma once

#include "backend/font_set.hpp"
#include "backend/frame_clock.hpp"
#include "backend/renderer.hpp"
#include "backend/sdl_handles.hpp"
#include "backend/sdl_video.hpp"
#include "backend/wake_event.hpp"

#include <engine/backend/sdl_backend.hpp>

#include <optional>

namespace engine::backend {

// Members are destroyed in reverse order: wakes are refused first, then cached text textures
// go before their SDL renderer, the renderer before its window, the window before video shuts
// down.
struct SdlBackend::State {
    VideoSubsystem video;
    FontSet fonts;
    WindowPtr window;
    RendererPtr sdl_renderer;
    std::optional<Renderer> renderer;
    FrameClock clock;
    bool wait_failed = false;
    // Last, so that it goes before anything else: a wake that another thread pushes while the
    // loop waits makes SDL read the window and send it an event, so no push may still be under
    // way once the window goes. Going waits for a push under way to finish.
    WakeEvent wake;
};

} // namespace engine::backend
