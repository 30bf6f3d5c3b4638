#include "backend/renderer.hpp"

#include <cmath>
#include <functional>
#include <variant>

namespace engine::backend {
namespace {

// A drawn frame keeps a text texture alive for this many further drawn frames. Frames are
// drawn only when something changed, so texts of a screen that is still shown stay put and
// the texts of screens left behind are released soon after.
constexpr std::uint64_t TEXT_IDLE_FRAMES = 120;

/// Device pixel of a logical coordinate. Rounding each edge, rather than position and
/// size apart, keeps touching rectangles touching and distances whole.
int to_device(float logical, float scale) {
    return static_cast<int>(std::floor(logical * scale + 0.5F));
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
    if (text.value.empty() || text.font_size <= 0) {
        return;
    }
    // Rendered at the device's pixel size, not scaled up, so text stays sharp on
    // high-density displays.
    const TextKey key{text.value, FontSet::pixel_size(text.font_size, scale),
                      ui::to_rgba8(text.color)};
    const TextTexture& rendered = texts_.get_or_make(key, [&] { return render_text(key); });
    if (!rendered.texture) {
        return;
    }
    const SDL_Rect where{to_device(text.position.x, scale), to_device(text.position.y, scale),
                         rendered.width, rendered.height};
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
