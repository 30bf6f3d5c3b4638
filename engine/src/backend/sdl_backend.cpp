#include "backend/sdl_backend_state.hpp"
#include "backend/x11_errors.hpp"

#include <engine/log/logger.hpp>

#include <cstdlib>
#include <future>
#include <utility>

namespace engine::backend {
namespace {

std::string sdl_failure(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}

/// SDL's software renderer on a plain window framebuffer, unless the user picked a renderer.
/// On the board game's few rectangles and texts it draws the same picture as OpenGL, without
/// loading a GL driver: on Xvfb with Mesa the main menu took 20 MB and one thread against 110 MB
/// and 18 threads, and the window showed in about 0.15 s against 0.4 to 0.56 s.
void prefer_software_rendering() {
    if (std::getenv("SDL_RENDER_DRIVER") != nullptr) {
        return;
    }
    // Normal priority: SDL still lets its own environment variables win over these.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

} // namespace

SdlBackend::SdlBackend(Passkey /*key*/, std::unique_ptr<State> state) : state_(std::move(state)) {}

SdlBackend::~SdlBackend() = default;

tl::expected<std::unique_ptr<SdlBackend>, std::string>
SdlBackend::create(const WindowSettings& settings) {
    // The font is found and read on a thread of its own while SDL connects to the display: the
    // two take about as long at start-up. It is needed before the window: without it nothing
    // can be laid out, and no window flashes up in vain.
    auto font_loading = std::async(std::launch::async, [] { return FontSet::open_default(); });
    prefer_software_rendering();
    pass_over_events_to_gone_windows();
    auto video = VideoSubsystem::init();
    auto fonts = font_loading.get();
    if (!fonts) {
        return tl::make_unexpected(fonts.error());
    }
    if (!video) {
        return tl::make_unexpected(video.error());
    }
    // Hidden until the renderer exists: an OpenGL renderer makes SDL replace the native window
    // with one that supports it, and nobody should see (or find) the one thrown away.
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (settings.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    WindowPtr window(SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, settings.width, settings.height,
                                      flags));
    if (!window) {
        return tl::make_unexpected(sdl_failure("No se pudo crear la ventana"));
    }
    // The driver comes from the hint (SDL_RENDER_DRIVER overrides it); no vsync, since frames
    // start from the event wait and Xvfb and the software renderer have none anyway.
    RendererPtr sdl_renderer(SDL_CreateRenderer(window.get(), -1, 0));
    if (!sdl_renderer) {
        return tl::make_unexpected(sdl_failure("No se pudo crear el renderizador"));
    }
    SDL_ShowWindow(window.get());
    // Which driver SDL chose matters when start-up or drawing is slow on some machine.
    if (SDL_RendererInfo info{}; SDL_GetRendererInfo(sdl_renderer.get(), &info) == 0) {
        log::logger("engine::backend")->info("Renderizador: {}", info.name);
    }
    auto state = std::make_unique<State>(State{std::move(*video),
                                               std::move(*fonts),
                                               std::move(window),
                                               std::move(sdl_renderer),
                                               std::nullopt,
                                               FrameClock{},
                                               false,
                                               {}});
    state->renderer.emplace(*state->sdl_renderer, state->fonts);
    return std::make_unique<SdlBackend>(Passkey{}, std::move(state));
}

ui::Size SdlBackend::window_size() const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(state_->window.get(), &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

ui::Size SdlBackend::measure_text(std::string_view text, float font_size) {
    return state_->fonts.measure_text(text, font_size);
}

void SdlBackend::draw(const DrawList& list) {
    int window_width = 0;
    SDL_GetWindowSize(state_->window.get(), &window_width, nullptr);
    int output_width = 0;
    // On a high-density display the drawable has more pixels than the window has
    // coordinates; painting at that density keeps edges and text sharp.
    float scale = 1;
    if (SDL_GetRendererOutputSize(state_->sdl_renderer.get(), &output_width, nullptr) == 0 &&
        window_width > 0 && output_width > 0) {
        scale = static_cast<float>(output_width) / static_cast<float>(window_width);
    }
    state_->renderer->paint(list, scale);
    SDL_RenderPresent(state_->sdl_renderer.get());
}

} // namespace engine::backend
