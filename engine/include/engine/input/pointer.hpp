#pragma once

#include <engine/ui/geometry.hpp>

#include <optional>

namespace engine::input {

/// The mouse pointer in logical window pixels, and its left button.
struct Pointer {
    /// Where the pointer is; empty until it first moves over the window.
    std::optional<ui::Vec2> position;
    bool left_held = false;
    /// The left button went down in this frame.
    bool left_just_pressed = false;
    /// The left button came up in this frame.
    bool left_just_released = false;
};

} // namespace engine::input
