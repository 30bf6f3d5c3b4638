#pragma once

#include <cstdint>

namespace engine::ui {

/// A colour with sRGB components and alpha, each from 0 to 1.
struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;

    [[nodiscard]] static constexpr Color srgb(float r, float g, float b) { return {r, g, b, 1}; }
    [[nodiscard]] static constexpr Color srgba(float r, float g, float b, float a) {
        return {r, g, b, a};
    }
    /// The grey (v, v, v) with alpha 1.
    [[nodiscard]] static constexpr Color grey(float v) { return {v, v, v, 1}; }

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

/// A colour as the 8-bit channels that the renderer and a screenshot hold.
struct Rgba8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    friend constexpr bool operator==(const Rgba8&, const Rgba8&) = default;
};

/// Rounds each channel to the nearest 8-bit value, clamping to 0..255.
[[nodiscard]] constexpr Rgba8 to_rgba8(const Color& c) {
    auto channel = [](float v) {
        const float scaled = v * 255.0F + 0.5F;
        return static_cast<std::uint8_t>(scaled < 0 ? 0 : scaled > 255 ? 255 : scaled);
    };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

} // namespace engine::ui
