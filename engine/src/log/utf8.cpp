/*
 * Checks whether a byte string is well-formed UTF-8 by walking it one encoded character at a time.
 * The lead byte fixes the sequence length and the allowed range of the first continuation byte,
 * then each continuation byte is range-checked before the walk skips past the whole sequence.
 */
#include <engine/log/utf8.hpp>

#include <cstdint>

namespace engine::log {

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t length = 0;
        // The bounds of the first continuation byte rule out overlong forms, surrogates and
        // values past U+10FFFF in one comparison.
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // 0xC0 and 0xC1 fall through to the rejection below because they could only start overlong
        // two-byte forms.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid; a lone 0xE2 as the last byte
        // leaves 1 byte where 3 are needed.
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<std::uint8_t>(text[i + k]);
            if (byte < low || byte > high) {
                return false;
            }
            // Only the first continuation byte has the narrowed range; later ones accept the full
            // 0x80 to 0xBF.
            low = 0x80;
            high = 0xBF;
        }
        i += length;
    }
    return true;
}

} // namespace engine::log
