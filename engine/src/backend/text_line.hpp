#pragma once

#include "backend/code_points.hpp"
#include "backend/glyph_boxes.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine::backend {

/// Where SDL_ttf puts the ink of one line, in whole pixels from where the pen starts: the left
/// edge (never right of the start), the right edge or the pen's end, whichever is further, and
/// how far the tallest glyph rises above the face's ascent (SDL_ttf moves the line down by it).
struct LineExtent {
    std::int64_t left = 0;
    std::int64_t right = 0;
    std::int32_t rise = 0;

    /// The width of the line's picture.
    [[nodiscard]] std::int64_t width() const { return right - left; }
};

/// Measures `line` glyph by glyph as SDL_ttf lays it out, with a table look-up per character
/// where SDL_ttf shapes the whole line at once (and takes memory and time in proportion).
/// The same as SDL_ttf's measure except where the shaper merges a letter and a combining mark
/// that follows it into one precomposed glyph, or where an SDL_ttf built to kern would kern
/// (the one installed shapes with no script set, and so without kerning).
[[nodiscard]] LineExtent measure_line(std::string_view line, GlyphBoxes& glyphs);

/// A stretch of a line: its bytes [begin, end) and the pen's position where it starts.
struct LineRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::int64_t pen = 0;

    [[nodiscard]] bool empty() const { return begin == end; }
};

/// A line's extent and the stretch of it that shows.
struct VisibleRun {
    LineExtent whole;
    LineRun run;
};

/// The whole line's extent, and the stretch of `line` that draws in columns [from, to) of the
/// line's picture (whose column 0 is the whole line's left edge): from the first glyph whose
/// ink reaches right of `from` to the last whose pen starts left of `to`, cut short at
/// `max_bytes`. Ask for a few columns more on each side than are needed: near the line's start,
/// where its left edge is still being found, the stretch may begin a little late, and a glyph
/// whose ink starts left of its pen may draw before `to` from beyond it.
[[nodiscard]] VisibleRun find_visible_run(std::string_view line, GlyphBoxes& glyphs,
                                          std::int64_t from, std::int64_t to,
                                          std::size_t max_bytes);

/// Calls `visit(begin, end, box)` with the bytes and box of each glyph of `line` in order, the
/// shaper's hidden characters left out, until `visit` returns false.
template <typename Visit>
void for_each_glyph(std::string_view line, GlyphBoxes& glyphs, Visit&& visit) {
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t begin = at;
        const auto lead = static_cast<unsigned char>(line[at]);
        char32_t c = lead;
        if (lead < 0x80) {
            ++at;
        } else if (c = decode_code_point(line, at); is_hidden_code_point(c)) {
            continue;
        }
        if (!visit(begin, at, glyphs.box_of(c))) {
            return;
        }
    }
}

} // namespace engine::backend
