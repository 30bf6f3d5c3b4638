#include "ui_systems/interaction.hpp"

#include <ranges>

namespace engine::ui::detail {

namespace {

// No entity is written as the default `Entity{}`, whose slot index is never handed out.
ecs::Entity topmost_button_at(const std::optional<Vec2>& position, const PaintOrder& order,
                              const ecs::Query<const ComputedNode, ecs::With<Button>>& hit_boxes) {
    if (!position) {
        return {};
    }
    for (const ecs::Entity e : std::ranges::reverse_view(order.entities)) {
        if (const ComputedNode* node = hit_boxes.get(e);
            node != nullptr && node->rect.contains(*position)) {
            return e;
        }
    }
    return {};
}

} // namespace

void update_interaction(ecs::Res<input::Pointer> pointer, ecs::Res<PaintOrder> order,
                        ecs::ResMut<PressCapture> capture,
                        ecs::Query<const ComputedNode, ecs::With<Button>> hit_boxes,
                        ecs::Query<ecs::Entity, Interaction, ecs::With<Button>> buttons) {
    const ecs::Entity topmost = topmost_button_at(pointer->position, *order, hit_boxes);
    if (pointer->left_just_pressed) {
        capture.write().pressed = topmost;
    }
    const ecs::Entity pressed = pointer->left_held ? capture->pressed : ecs::Entity{};
    for (auto [e, interaction] : buttons) {
        const Interaction wanted = e == pressed   ? Interaction::Pressed
                                   : e == topmost ? Interaction::Hovered
                                                  : Interaction::None;
        // Written only on a real change, so Changed<Interaction> means one and a held press
        // acts once.
        if (*interaction != wanted) {
            interaction.write() = wanted;
        }
    }
    if (!pointer->left_held && capture->pressed != ecs::Entity{}) {
        capture.write().pressed = ecs::Entity{};
    }
}

} // namespace engine::ui::detail
