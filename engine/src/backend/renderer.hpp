#pragma once

#include "backend/expiring_cache.hpp"
#include "backend/font_set.hpp"
#include "backend/sdl_handles.hpp"

#include <engine/backend/draw_list.hpp>
#include <engine/backend/image.hpp>

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine::backend {

/// Paints draw lists on an SDL renderer, for the window and for the offscreen picture alike.
/// Texts become textures once per distinct (string, pixel size, colour) and are reused
/// until they go unused for a while. Of a line that runs past the target's edges only the
/// glyphs that reach into the target are rendered, so that a line of any length costs a
/// texture about as wide as the target.
class Renderer {
public:
    /// Paints on `target` with the faces of `fonts`; both must outlive the renderer.
    Renderer(SDL_Renderer& target, FontSet& fonts);

    /// Paints `list` from scratch, logical pixels times `scale` device pixels; presents
    /// nothing.
    void paint(const DrawList& list, float scale);
    /// Reads the target's pixels as they stand.
    [[nodiscard]] tl::expected<Image, std::string> read_pixels() const;
    /// Forgets every text texture (their device was lost).
    void forget_textures() { texts_.clear(); }
    /// How many text textures are cached.
    [[nodiscard]] std::size_t cached_text_count() const { return texts_.size(); }
    /// How many pixels the cached text textures hold together.
    [[nodiscard]] std::size_t cached_text_pixels() const;

private:
    struct TextKey {
        std::string value;
        int pixel_size = 0;
        ui::Rgba8 color;
        friend bool operator==(const TextKey&, const TextKey&) = default;
    };
    struct TextKeyHash {
        std::size_t operator()(const TextKey& key) const;
    };
    struct TextTexture {
        TexturePtr texture;
        int width = 0;
        int height = 0;
    };

    void fill_rect(const FillRect& fill, float scale);
    void draw_text(const DrawText& text, float scale);
    TextTexture render_text(const TextKey& key);

    SDL_Renderer* target_;
    FontSet* fonts_;
    // The target's width in device pixels, read at the start of each paint.
    int target_width_ = 0;
    ExpiringCache<TextKey, TextTexture, TextKeyHash> texts_;
};

} // namespace engine::backend
