#include "backend/text_line.hpp"

#include <algorithm>

namespace engine::backend {

LineExtent measure_line(std::string_view line, GlyphBoxes& glyphs) {
    // In plain locals, which the compiler holds in registers: kept in structs, they were written
    // back to memory at every glyph, at two thirds of the speed.
    std::int64_t left = 0;
    std::int64_t right = 0;
    std::int64_t pen = 0;
    std::int32_t top = 0;
    for_each_glyph(line, glyphs, [&](std::size_t, std::size_t, const GlyphBox& box) {
        left = std::min(left, pen + box.left);
        right = std::max(right, pen + box.right);
        top = std::max(top, box.top);
        pen += box.advance;
        return true;
    });
    return {left, std::max(right, pen), std::max(0, top - glyphs.ascent())};
}

VisibleRun find_visible_run(std::string_view line, GlyphBoxes& glyphs, std::int64_t from,
                            std::int64_t to, std::size_t max_bytes) {
    // In plain locals, as in measure_line.
    enum class Stage : unsigned char { Before, In, After };
    std::int64_t left = 0;
    std::int64_t right = 0;
    std::int64_t pen = 0;
    std::int32_t top = 0;
    Stage stage = Stage::Before;
    std::size_t run_begin = 0;
    std::size_t run_end = 0;
    std::int64_t run_pen = 0;
    for_each_glyph(line, glyphs, [&](std::size_t begin, std::size_t end, const GlyphBox& box) {
        // Columns are counted from the left edge found so far. It moves only for glyphs whose
        // ink reaches left of the line's start, so only within the line's first em or so.
        left = std::min(left, pen + box.left);
        if (stage == Stage::Before && pen + box.right > from + left) {
            stage = Stage::In;
            run_begin = begin;
            run_end = begin;
            run_pen = pen;
        }
        if (stage == Stage::In) {
            if (pen >= to + left || end - run_begin > max_bytes) {
                stage = Stage::After;
            } else {
                run_end = end;
            }
        }
        right = std::max(right, pen + box.right);
        top = std::max(top, box.top);
        pen += box.advance;
        return true;
    });
    return {{left, std::max(right, pen), std::max(0, top - glyphs.ascent())},
            {run_begin, run_end, run_pen}};
}

} // namespace engine::backend
