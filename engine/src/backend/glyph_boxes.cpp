/*
 * Maps code points to a face's glyph indices through blocks allocated on first use, and caches
 * each glyph's metrics by index, asking SDL_ttf only about glyphs not seen before.
 */
#include "backend/glyph_boxes.hpp"

#include <limits>

namespace engine::backend {
namespace {

constexpr std::size_t BLOCK_BITS = 8;
// Blocks cover every code point up to 0x10FFFF; anything higher gets index 0 without asking the
// face.
constexpr std::size_t BLOCK_COUNT = (0x10FFFF >> BLOCK_BITS) + 1;

} // namespace

std::uint32_t GlyphIndexTable::index_of(TTF_Font& face, char32_t code_point) {
    const std::size_t block = code_point >> BLOCK_BITS;
    if (block >= BLOCK_COUNT) {
        return 0;
    }
    if (blocks_.empty()) {
        blocks_.resize(BLOCK_COUNT);
    }
    if (!blocks_[block]) {
        blocks_[block] = std::make_unique<Block>();
    }
    // Slots hold the index plus one, so a zero slot means the face has not been asked yet; for
    // example, glyph 5 is stored as 6.
    std::uint16_t& slot = (*blocks_[block])[code_point & 0xFFU];
    if (slot != 0) {
        return slot - 1U;
    }
    const int found = TTF_GlyphIsProvided32(&face, code_point);
    const auto index = found > 0 ? static_cast<std::uint32_t>(found) : 0U;
    // Fonts count their glyphs in 16 bits; anything else is asked again next time.
    if (index < std::numeric_limits<std::uint16_t>::max()) {
        slot = static_cast<std::uint16_t>(index + 1);
    }
    return index;
}

GlyphBox GlyphBoxes::box_of_glyph(char32_t code_point) {
    const std::uint32_t index = indices_->index_of(*face_, code_point);
    if (index >= boxes_.size()) {
        if (index > std::numeric_limits<std::uint16_t>::max()) {
            // Out of any real font's range: not worth a table that large.
            return ask(code_point);
        }
        // Both tables grow together, so known_ tells which boxes_ entries hold real answers.
        boxes_.resize(index + 1);
        known_.resize(index + 1);
    }
    if (!known_[index]) {
        boxes_[index] = ask(code_point);
        known_[index] = true;
    }
    return boxes_[index];
}

GlyphBox GlyphBoxes::ask(char32_t code_point) {
    int left = 0;
    int right = 0;
    int bottom = 0;
    int top = 0;
    int advance = 0;
    // A failed query yields a default box, which is still cached as known.
    if (TTF_GlyphMetrics32(face_, code_point, &left, &right, &bottom, &top, &advance) != 0) {
        return {};
    }
    return {advance, left, right, top};
}

} // namespace engine::backend
