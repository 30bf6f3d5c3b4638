/*
 * Runs the engine with no window or event queue. Calls such as move_pointer or press_key gather
 * input into one pending PlatformInput that wait_for_frame hands over and resets, with a fixed
 * time step as its delta. draw only keeps a copy of the latest draw list and counts draws; render
 * later paints that copy at scale 1 onto an offscreen software surface and reads the pixels back.
 * Text is measured by the same FontSet that paints it.
 */
#include "backend/font_set.hpp"
#include "backend/renderer.hpp"
#include "backend/sdl_handles.hpp"

#include <engine/backend/headless_backend.hpp>

#include <cassert>
#include <cmath>
#include <utility>

namespace engine::backend {

// Members are destroyed in reverse order: cached text textures before their SDL renderer, the
// renderer before its surface, all of them before the fonts.
struct HeadlessBackend::State {
    FontSet fonts;
    HeadlessOptions options;
    PlatformInput pending;
    std::optional<DrawList> last_list;
    std::size_t draw_count = 0;
    // Made on the first render and kept, like the window's, so that rendered texts stay cached
    // from one render to the next; made again when the window's size changes.
    SurfacePtr surface;
    RendererPtr target;
    std::optional<Renderer> renderer;
};

HeadlessBackend::HeadlessBackend(Passkey /*key*/, std::unique_ptr<State> state)
    : state_(std::move(state)) {}

HeadlessBackend::~HeadlessBackend() = default;

tl::expected<std::unique_ptr<HeadlessBackend>, std::string>
HeadlessBackend::create(HeadlessOptions options) {
    assert(options.fixed_step >= 0 && "the time step cannot run backwards");
    auto fonts = FontSet::open_default();
    if (!fonts) {
        return tl::make_unexpected(fonts.error());
    }
    // The surface, SDL renderer and Renderer start empty and are only made by the first render.
    auto state = std::make_unique<State>(State{std::move(*fonts), options, {}, {}, 0});
    return std::make_unique<HeadlessBackend>(Passkey{}, std::move(state));
}

PlatformInput HeadlessBackend::wait_for_frame(const FrameWait& /*wait*/) {
    // Swapping in an empty input hands each queued press, release or close to exactly one frame.
    PlatformInput input = std::exchange(state_->pending, PlatformInput{});
    // Never waits: `wait` is ignored and every frame advances by fixed_step, however much real
    // time went by.
    input.delta_seconds = state_->options.fixed_step;
    return input;
}

ui::Size HeadlessBackend::window_size() const {
    return state_->options.window_size;
}

ui::Size HeadlessBackend::measure_text(std::string_view text, float font_size) {
    return state_->fonts.measure_text(text, font_size);
}

void HeadlessBackend::draw(const DrawList& list) {
    // A copy, so render can paint it any number of times after one draw.
    state_->last_list = list;
    ++state_->draw_count;
}

void HeadlessBackend::move_pointer(ui::Vec2 position) {
    state_->pending.pointer = position;
}

void HeadlessBackend::press_left() {
    state_->pending.left_down = true;
}

void HeadlessBackend::release_left() {
    state_->pending.left_up = true;
}

void HeadlessBackend::press_key(input::Key key) {
    state_->pending.keys_down.push_back(key);
}

void HeadlessBackend::release_key(input::Key key) {
    state_->pending.keys_up.push_back(key);
}

void HeadlessBackend::request_close() {
    state_->pending.close_requested = true;
}

void HeadlessBackend::resize(ui::Size size) {
    assert(size.width >= 0 && size.height >= 0 && "a window size cannot be negative");
    state_->options.window_size = size;
    // The size is only read by render, which sees the mismatch and builds a new surface.
    state_->pending.redraw_requested = true;
}

std::size_t HeadlessBackend::draw_count() const {
    return state_->draw_count;
}

const std::optional<DrawList>& HeadlessBackend::last_draw_list() const {
    return state_->last_list;
}

std::size_t HeadlessBackend::cached_text_count() const {
    // Zero until the first render, since the Renderer is only made there.
    return state_->renderer ? state_->renderer->cached_text_count() : 0;
}

std::size_t HeadlessBackend::cached_text_pixels() const {
    return state_->renderer ? state_->renderer->cached_text_pixels() : 0;
}

tl::expected<Image, std::string> HeadlessBackend::render() {
    if (!state_->last_list) {
        return tl::make_unexpected(std::string("Todavía no se ha dibujado nada"));
    }
    const ui::Size size = state_->options.window_size;
    // Rounded to whole pixels: a width of 799.6 gives an 800-pixel surface.
    const auto width = static_cast<int>(std::lround(size.width));
    const auto height = static_cast<int>(std::lround(size.height));
    if (!state_->surface || state_->surface->w != width || state_->surface->h != height) {
        // Torn down in this order because the cached text textures belong to the SDL renderer,
        // which draws on the surface; a new size therefore also drops every cached text.
        state_->renderer.reset();
        state_->target.reset();
        // A software renderer on a plain surface needs no video device.
        state_->surface.reset(
            SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!state_->surface) {
            return tl::make_unexpected(std::string("No se pudo crear la superficie: ") +
                                       SDL_GetError());
        }
        state_->target.reset(SDL_CreateSoftwareRenderer(state_->surface.get()));
        if (!state_->target) {
            // Keeps the rule that a surface exists only together with a Renderer: otherwise the
            // next render would find the size matching and paint through an empty optional.
            state_->surface.reset();
            return tl::make_unexpected(std::string("No se pudo crear el renderizador: ") +
                                       SDL_GetError());
        }
        state_->renderer.emplace(*state_->target, state_->fonts);
    }
    // Scale 1, so one logical pixel is one pixel of the image.
    state_->renderer->paint(*state_->last_list, 1);
    return state_->renderer->read_pixels();
}

} // namespace engine::backend
