#pragma once

#include "backend/glyph_boxes.hpp"
#include "backend/sdl_handles.hpp"

#include <engine/ui/geometry.hpp>

#include <tl/expected.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::backend {

/// Holds SDL_ttf initialised for as long as it lives (SDL_ttf counts its users).
class TtfLibrary {
public:
    /// Initialises SDL_ttf, or says why it could not.
    [[nodiscard]] static tl::expected<TtfLibrary, std::string> init();
    TtfLibrary(TtfLibrary&& other) noexcept : active_(std::exchange(other.active_, false)) {}
    TtfLibrary& operator=(TtfLibrary&&) = delete;
    TtfLibrary(const TtfLibrary&) = delete;
    TtfLibrary& operator=(const TtfLibrary&) = delete;
    ~TtfLibrary();

private:
    TtfLibrary() = default;
    bool active_ = true;
};

/// One font face opened at every pixel size in use. Font size is the em size in pixels
/// (SDL_ttf's point size at its default 72 DPI).
class FontSet {
public:
    /// Opens the default family, found through fontconfig; a missing font is an error that
    /// names the package to install.
    [[nodiscard]] static tl::expected<FontSet, std::string> open_default();
    /// Opens the font file at `path`.
    [[nodiscard]] static tl::expected<FontSet, std::string> open_file(const std::string& path);

    /// The face at `pixel_size` (at least 1), opened on first use; null only when SDL_ttf
    /// cannot allocate it.
    [[nodiscard]] TTF_Font* font(int pixel_size);
    /// The boxes of the glyphs of the face at `pixel_size`; null only when SDL_ttf cannot
    /// allocate the face.
    [[nodiscard]] GlyphBoxes* glyphs(int pixel_size);
    /// The size of one line of `text` at `font_size` logical pixels: its advance width and
    /// the font's line height (so an empty line still takes its height).
    [[nodiscard]] ui::Size measure_text(std::string_view text, float font_size);

    /// The whole pixel size that draws `font_size` logical pixels at `scale` device pixels
    /// per logical pixel.
    [[nodiscard]] static int pixel_size(float font_size, float scale);

private:
    FontSet(TtfLibrary library, std::vector<unsigned char> data);

    // Declaration order is destruction order in reverse: fonts close before their data
    // goes and before SDL_ttf shuts down.
    TtfLibrary library_;
    // The file is read once, so that opening a new size later cannot fail on a file that
    // was moved or upgraded while the program runs.
    std::vector<unsigned char> data_;
    std::map<int, FontPtr> fonts_;
    // Behind pointers: the boxes point at the faces and at the index table, and a FontSet moves.
    std::unique_ptr<GlyphIndexTable> glyph_indices_ = std::make_unique<GlyphIndexTable>();
    std::map<int, std::unique_ptr<GlyphBoxes>> glyphs_;
};

} // namespace engine::backend
