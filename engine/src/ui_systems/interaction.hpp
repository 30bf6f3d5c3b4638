#pragma once

#include "ui_systems/paint_order.hpp"

#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/input/pointer.hpp>
#include <engine/ui/components.hpp>

namespace engine::ui::detail {

/// Input step: brings every button's `Interaction` up to date from the pointer, writing it only
/// when it changes. The topmost button under the pointer (last in painting order) is the only one
/// hovered; a press makes the button under it Pressed until the release.
void update_interaction(ecs::Res<input::Pointer> pointer, ecs::Res<PaintOrder> order,
                        ecs::ResMut<PressCapture> capture,
                        ecs::Query<const ComputedNode, ecs::With<Button>> hit_boxes,
                        ecs::Query<ecs::Entity, Interaction, ecs::With<Button>> buttons);

} // namespace engine::ui::detail
