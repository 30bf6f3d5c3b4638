#pragma once

#include "backend/sdl_handles.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine::backend {

/// One glyph as SDL_ttf places it on a line, in whole pixels: how far it moves the pen, the
/// left and right edges of its ink from the pen, and how far its ink rises above the baseline.
struct GlyphBox {
    std::int32_t advance = 0;
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
};

/// The glyph index of each code point of one font file, asked of SDL_ttf once. The same for
/// every size of the font, so kept once for all of them.
class GlyphIndexTable {
public:
    /// The glyph that `face` (any size of the font file) draws for `code_point` (0: none).
    [[nodiscard]] std::uint32_t index_of(TTF_Font& face, char32_t code_point);

private:
    // Stored as index + 1, 0 for not asked yet, in blocks of 256 code points made on first
    // use: a text that touches every code point costs about 2 MB, an ordinary one a few kB.
    using Block = std::array<std::uint16_t, 256>;
    std::vector<std::unique_ptr<Block>> blocks_;
};

/// The boxes of one face's glyphs at its pixel size, asked of SDL_ttf once per glyph, so that a
/// line of any length is measured with a table look-up per character.
class GlyphBoxes {
public:
    /// Boxes of `face`'s glyphs; `face` and `indices` must outlive the table.
    GlyphBoxes(TTF_Font& face, GlyphIndexTable& indices)
        : face_(&face), indices_(&indices), ascent_(TTF_FontAscent(&face)) {}

    /// The face's ascent: how far above the line's top the baseline lies.
    [[nodiscard]] int ascent() const { return ascent_; }

    /// The box of the glyph that draws `code_point`.
    [[nodiscard]] GlyphBox box_of(char32_t code_point) {
        if (code_point < ascii_.size()) {
            AsciiEntry& entry = ascii_[code_point];
            if (!entry.known) {
                entry = {ask(code_point), true};
            }
            return entry.box;
        }
        return box_of_glyph(code_point);
    }

private:
    struct AsciiEntry {
        GlyphBox box;
        bool known = false;
    };

    GlyphBox box_of_glyph(char32_t code_point);
    GlyphBox ask(char32_t code_point);

    TTF_Font* face_;
    GlyphIndexTable* indices_;
    int ascent_;
    std::array<AsciiEntry, 128> ascii_{};
    // By glyph index: at most the font's glyph count, whatever the text.
    std::vector<GlyphBox> boxes_;
    std::vector<bool> known_;
};

} // namespace engine::backend
