#pragma once

#include <engine/ecs/entity.hpp>

#include <vector>

namespace engine::ui::detail {

/// Resource: the UI entities of the last layout in painting order (roots in spawn order, each
/// node before its children, children in order), so later entries lie on top.
struct PaintOrder {
    std::vector<ecs::Entity> entities;
};

/// Resource: the button that the left button went down on, while it is held (`Entity{}` for
/// none: its slot index is never handed out).
struct PressCapture {
    ecs::Entity pressed;
};

} // namespace engine::ui::detail
