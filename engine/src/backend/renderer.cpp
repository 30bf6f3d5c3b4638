#include "backend/renderer.hpp"

#include "backend/code_points.hpp"
#include "backend/text_line.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string_view>
#include <variant>

namespace engine::backend {
namespace {

// A drawn frame keeps a text texture alive for this many further drawn frames. Frames are
// drawn only when something changed, so texts of a screen that is still shown stay put and
// the texts of screens left behind are released soon after.
constexpr std::uint64_t TEXT_IDLE_FRAMES = 120;

// Glyphs this far past the target's edges are rendered too: a glyph's ink can reach beyond
// its pen's span, and a glyph cut off at the edge of a texture must not be cut where it shows.
// In ems (the pixel size); no glyph of an ordinary font reaches an em beyond its pen.
constexpr std::int64_t EDGE_MARGIN_EMS = 1;

// The most bytes of a line rendered at once. A line as wide as the target holds far fewer; only
// glyphs that take no room (combining marks, piled up by the thousand) come near it, and their
// shaping and rendering cost grows with their number, not with the width.
constexpr std::size_t MAX_RENDERED_BYTES = 4096;

// Device coordinates beyond this are as good as infinitely far off the target, and stay clear
// of overflow in SDL's rectangle arithmetic.
constexpr double FAR_OFF = 1 << 28;

/// Device pixel of a logical coordinate, as a wide integer: a line laid out for a text of
/// megabytes starts billions of pixels off the target. Rounding each edge, rather than
/// position and size apart, keeps touching rectangles touching and distances whole.
std::int64_t to_device_wide(float logical, float scale) {
    const double device = std::floor(logical * scale + 0.5F);
    if (std::isnan(device)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::clamp(device, -FAR_OFF * FAR_OFF, FAR_OFF * FAR_OFF));
}

/// A device coordinate as SDL takes it.
int to_sdl(std::int64_t device) {
    return static_cast<int>(std::clamp<std::int64_t>(device, -static_cast<std::int64_t>(FAR_OFF),
                                                     static_cast<std::int64_t>(FAR_OFF)));
}

int to_device(float logical, float scale) {
    return to_sdl(to_device_wide(logical, scale));
}

void set_draw_color(SDL_Renderer& target, ui::Rgba8 color) {
    SDL_SetRenderDrawColor(&target, color.r, color.g, color.b, color.a);
}

} // namespace

std::size_t Renderer::TextKeyHash::operator()(const TextKey& key) const {
    const std::size_t color = static_cast<std::size_t>(key.color.r) << 24U |
                              static_cast<std::size_t>(key.color.g) << 16U |
                              static_cast<std::size_t>(key.color.b) << 8U | key.color.a;
    std::size_t seed = std::hash<std::string>{}(key.value);
    for (const std::size_t part : {static_cast<std::size_t>(key.pixel_size), color}) {
        seed ^= part + 0x9e3779b97f4a7c15ULL + (seed << 6U) + (seed >> 2U);
    }
    return seed;
}

Renderer::Renderer(SDL_Renderer& target, FontSet& fonts)
    : target_(&target), fonts_(&fonts), texts_(TEXT_IDLE_FRAMES) {}

void Renderer::paint(const DrawList& list, float scale) {
    if (SDL_GetRendererOutputSize(target_, &target_width_, nullptr) != 0) {
        target_width_ = 0;
    }
    set_draw_color(*target_, ui::to_rgba8(list.clear_color));
    SDL_RenderClear(target_);
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
    for (const DrawCommand& command : list.commands) {
        std::visit(
            [this, scale](const auto& item) {
                if constexpr (std::is_same_v<std::decay_t<decltype(item)>, FillRect>) {
                    fill_rect(item, scale);
                } else {
                    draw_text(item, scale);
                }
            },
            command);
    }
    texts_.end_frame();
}

void Renderer::fill_rect(const FillRect& fill, float scale) {
    const ui::Rgba8 color = ui::to_rgba8(fill.color);
    if (color.a == 0) {
        return;
    }
    const int left = to_device(fill.rect.x, scale);
    const int top = to_device(fill.rect.y, scale);
    const SDL_Rect rect{left, top, to_device(fill.rect.right(), scale) - left,
                        to_device(fill.rect.bottom(), scale) - top};
    if (rect.w <= 0 || rect.h <= 0) {
        return;
    }
    set_draw_color(*target_, color);
    SDL_RenderFillRect(target_, &rect);
}

void Renderer::draw_text(const DrawText& text, float scale) {
    const std::string_view line = drawn_part(text.value);
    if (line.empty() || text.font_size <= 0) {
        return;
    }
    // Rendered at the device's pixel size, not scaled up, so text stays sharp on
    // high-density displays.
    const int pixel_size = FontSet::pixel_size(text.font_size, scale);
    GlyphBoxes* glyphs = fonts_->glyphs(pixel_size);
    if (glyphs == nullptr) {
        return;
    }
    // The picture of the whole line would have its left edge at device column `left`. Only the
    // glyphs that reach into the target are rendered, and put where they are in that picture.
    const std::int64_t left = to_device_wide(text.position.x, scale);
    const std::int64_t top = to_device_wide(text.position.y, scale);
    const std::int64_t margin = EDGE_MARGIN_EMS * pixel_size;
    const auto [whole, run] = find_visible_run(line, *glyphs, -left - margin,
                                               -left + target_width_ + margin, MAX_RENDERED_BYTES);
    if (run.empty()) {
        return;
    }
    const std::string_view part = line.substr(run.begin, run.end - run.begin);
    // SDL_ttf starts each picture at its own ink's left edge and top, so the part's picture
    // moves by the difference from the whole's.
    const LineExtent own = part.size() == line.size() ? whole : measure_line(part, *glyphs);
    const TextKey key{std::string(part), pixel_size, ui::to_rgba8(text.color)};
    const TextTexture& rendered = texts_.get_or_make(key, [&] { return render_text(key); });
    if (!rendered.texture) {
        return;
    }
    const SDL_Rect where{to_sdl(left + run.pen - whole.left + own.left),
                         to_sdl(top + whole.rise - own.rise), rendered.width, rendered.height};
    SDL_RenderCopy(target_, rendered.texture.get(), nullptr, &where);
}

Renderer::TextTexture Renderer::render_text(const TextKey& key) {
    TTF_Font* face = fonts_->font(key.pixel_size);
    if (face == nullptr) {
        return {};
    }
    // Glyphs are rendered opaque and the text's alpha applied to the whole texture.
    const SurfacePtr surface(TTF_RenderUTF8_Blended(
        face, key.value.c_str(), SDL_Color{key.color.r, key.color.g, key.color.b, 255}));
    if (!surface) {
        return {};
    }
    TexturePtr texture(SDL_CreateTextureFromSurface(target_, surface.get()));
    if (!texture) {
        return {};
    }
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(texture.get(), key.color.a);
    return {std::move(texture), surface->w, surface->h};
}

std::size_t Renderer::cached_text_pixels() const {
    std::size_t pixels = 0;
    texts_.for_each([&](const TextTexture& text) {
        pixels += static_cast<std::size_t>(text.width) * static_cast<std::size_t>(text.height);
    });
    return pixels;
}

tl::expected<Image, std::string> Renderer::read_pixels() const {
    static_assert(sizeof(ui::Rgba8) == 4, "pixels are read straight into Rgba8 values");
    Image image;
    if (SDL_GetRendererOutputSize(target_, &image.width, &image.height) != 0) {
        return tl::make_unexpected(std::string("No se pudo leer el tamaño de la imagen: ") +
                                   SDL_GetError());
    }
    image.pixels.resize(static_cast<std::size_t>(image.width) *
                        static_cast<std::size_t>(image.height));
    if (SDL_RenderReadPixels(target_, nullptr, SDL_PIXELFORMAT_RGBA32, image.pixels.data(),
                             image.width * 4) != 0) {
        return tl::make_unexpected(std::string("No se pudieron leer los píxeles: ") +
                                   SDL_GetError());
    }
    return image;
}

} // namespace engine::backend
