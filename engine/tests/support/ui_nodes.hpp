#pragma once

#include <engine/ui/node.hpp>

namespace engine::test {

/// A node at fixed window coordinates (absolute, pixel sized), so that the expected rectangles do
/// not depend on the flex rules.
inline ui::Node box(float x, float y, float w, float h) {
    ui::Node node;
    node.width = ui::Val::px(w);
    node.height = ui::Val::px(h);
    node.position_type = ui::PositionType::Absolute;
    node.left = ui::Val::px(x);
    node.top = ui::Val::px(y);
    return node;
}

} // namespace engine::test
