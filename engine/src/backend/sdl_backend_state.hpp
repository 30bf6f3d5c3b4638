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

// Members are destroyed in reverse order: cached text textures before their SDL renderer,
// the renderer before its window, the window before video shuts down.
struct SdlBackend::State {
    VideoSubsystem video;
    // Before anything else goes: no wake may reach a queue that is shutting down.
    WakeEvent wake;
    FontSet fonts;
    WindowPtr window;
    RendererPtr sdl_renderer;
    std::optional<Renderer> renderer;
    FrameClock clock;
    bool wait_failed = false;
};

} // namespace engine::backend
