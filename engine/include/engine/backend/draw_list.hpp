#pragma once

#include <engine/ui/color.hpp>
#include <engine/ui/geometry.hpp>

#include <string>
#include <variant>
#include <vector>

namespace engine::backend {

/// A rectangle filled with one colour, blended by its alpha.
struct FillRect {
    ui::Rect rect;
    ui::Color color;
    friend bool operator==(const FillRect&, const FillRect&) = default;
};

/// A line of text in the default font with its top-left corner at `position`.
struct DrawText {
    std::string value;
    float font_size = 0;
    ui::Color color;
    ui::Vec2 position;
    friend bool operator==(const DrawText&, const DrawText&) = default;
};

using DrawCommand = std::variant<FillRect, DrawText>;

/// One frame's picture in logical pixels, in painting order (later commands on top).
struct DrawList {
    ui::Color clear_color = ui::Color::srgb(0, 0, 0);
    std::vector<DrawCommand> commands;
    friend bool operator==(const DrawList&, const DrawList&) = default;
};

} // namespace engine::backend
