#pragma once

#include <engine/ui/color.hpp>
#include <engine/ui/geometry.hpp>

#include <string>

namespace engine::ui {

/// Fills the node's border box.
struct BackgroundColor {
    Color color;
    friend bool operator==(const BackgroundColor&, const BackgroundColor&) = default;
};

/// Colour of the node's borders (their widths come from `Node::border`).
struct BorderColor {
    Color color;
    friend bool operator==(const BorderColor&, const BorderColor&) = default;
};

/// A line of text in the default font, drawn at the node's content box and measured with the
/// real font so that a node without a size fits it.
struct Text {
    std::string value;
    float font_size = 18;
    Color color = Color::srgb(1, 1, 1);
    friend bool operator==(const Text&, const Text&) = default;
};

/// Marks a node that takes pointer interaction; the UI layer adds `Interaction` beside it.
struct Button {};

/// The pointer's relation to a button, brought up to date in every frame's input step and
/// written only when it changes.
enum class Interaction : unsigned char { None, Hovered, Pressed };

/// The node's border box in logical window pixels, written by the layout.
struct ComputedNode {
    Rect rect;
    friend bool operator==(const ComputedNode&, const ComputedNode&) = default;
};

/// The 2D camera that the UI is drawn through; without one nothing is drawn.
struct Camera2d {};

} // namespace engine::ui
