#pragma once

#include <cstddef>
#include <string_view>

namespace engine::backend {

/// What SDL_ttf's shaper draws for a byte that does not start a well-formed UTF-8 sequence.
inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

/// The text SDL_ttf draws of `text`: it takes C strings, so a NUL ends the line.
[[nodiscard]] inline std::string_view drawn_part(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

/// Decodes the code point at `text[at]` and moves `at` past it; `at` must be inside `text`.
/// Decodes as the shaper does, so that the glyphs counted here are the glyphs it draws: only
/// well-formed sequences are accepted, and each byte that starts none stands for one
/// REPLACEMENT_CHARACTER.
[[nodiscard]] inline char32_t decode_code_point(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const char32_t lead = byte(at++);
    if (lead < 0x80) {
        return lead;
    }
    // A continuation byte's payload, or none when the byte is missing or is not one.
    const auto tail = [&](std::size_t offset) -> int {
        if (at + offset >= text.size()) {
            return -1;
        }
        const unsigned char b = byte(at + offset);
        return (b & 0xC0U) == 0x80U ? (b & 0x3F) : -1;
    };
    int length = 0;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 1;
        value = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 2;
        value = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 3;
        value = lead & 0x07U;
    } else {
        return REPLACEMENT_CHARACTER;
    }
    for (int i = 0; i < length; ++i) {
        const int payload = tail(static_cast<std::size_t>(i));
        if (payload < 0) {
            return REPLACEMENT_CHARACTER;
        }
        value = value << 6U | static_cast<char32_t>(payload);
    }
    const bool overlong = (length == 2 && value < 0x800) || (length == 3 && value < 0x10000);
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (overlong || surrogate || value > 0x10FFFF) {
        return REPLACEMENT_CHARACTER;
    }
    at += static_cast<std::size_t>(length);
    return value;
}

/// Whether the shaper hides `c`: the default-ignorable code points (soft hyphen, joiners,
/// direction marks and overrides, variation selectors, tags...) take no room and draw nothing.
[[nodiscard]] constexpr bool is_hidden_code_point(char32_t c) {
    const auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    switch (c >> 8U) {
    case 0x00:
        return c == 0xAD;
    case 0x03:
        return c == 0x34F;
    case 0x06:
        return c == 0x61C;
    case 0x17:
        return in(0x17B4, 0x17B5);
    case 0x18:
        return in(0x180B, 0x180E);
    case 0x20:
        return in(0x200B, 0x200F) || in(0x202A, 0x202E) || in(0x2060, 0x206F);
    case 0xFE:
        return in(0xFE00, 0xFE0F) || c == 0xFEFF;
    case 0xFF:
        return in(0xFFF0, 0xFFF8);
    case 0x1D1:
        return in(0x1D173, 0x1D17A);
    default:
        return in(0xE0000, 0xE0FFF);
    }
}

} // namespace engine::backend
