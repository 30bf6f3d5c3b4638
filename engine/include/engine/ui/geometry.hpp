#pragma once

namespace engine::ui {

/// A point or offset in logical pixels; x grows to the right, y downwards.
struct Vec2 {
    float x = 0;
    float y = 0;
    friend constexpr bool operator==(Vec2, Vec2) = default;
};

/// A width and a height in logical pixels.
struct Size {
    float width = 0;
    float height = 0;
    friend constexpr bool operator==(Size, Size) = default;
};

/// An axis-aligned rectangle in logical pixels, top-left corner and size.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    [[nodiscard]] constexpr float right() const { return x + width; }
    [[nodiscard]] constexpr float bottom() const { return y + height; }
    /// Half-open on the far edges, so two touching rectangles never both contain a point.
    [[nodiscard]] constexpr bool contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x < right() && p.y < bottom();
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

} // namespace engine::ui
