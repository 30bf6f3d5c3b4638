/*
 * Builds a flat list of fill and text commands from the laid-out UI and passes it to the backend.
 * run first asks needs_draw whether anything was drawn yet, whether a layout ran or a redraw was
 * requested, or whether any colour, text or camera storage changed after the tick of the last
 * draw. Only then does build_list walk the recorded painting order, and add_node emits a
 * background, border strips and text for each laid-out entity.
 */
#include "ui_systems/draw_extract.hpp"

#include "ui_systems/paint_order.hpp"

#include <algorithm>

namespace engine::ui::detail {

DrawExtractor::DrawExtractor(ecs::World& world)
    : nodes_(&world.storage<Node>()), computed_(&world.storage<ComputedNode>()),
      backgrounds_(&world.storage<BackgroundColor>()), borders_(&world.storage<BorderColor>()),
      texts_(&world.storage<Text>()), cameras_(&world.storage<Camera2d>()) {}

bool DrawExtractor::run(ecs::World& world, backend::Backend& backend, bool laid_out,
                        bool requested) {
    if (!needs_draw(laid_out, requested)) {
        return false;
    }
    build_list(world);
    backend.draw(list_);
    drawn_once_ = true;
    // The world's change tick is recorded here so the next needs_draw compares each storage's last
    // modification against this draw.
    last_tick_ = world.change_tick();
    return true;
}

bool DrawExtractor::needs_draw(bool laid_out, bool requested) const {
    return !drawn_once_ || laid_out || requested || backgrounds_->last_modified() > last_tick_ ||
           borders_->last_modified() > last_tick_ || texts_->last_modified() > last_tick_ ||
           cameras_->last_modified() > last_tick_;
}

void DrawExtractor::build_list(const ecs::World& world) {
    list_.commands.clear();
    // With no camera the list stays empty, and run still hands it to the backend.
    if (cameras_->empty()) {
        return; // no camera, nothing to see: only the clear colour
    }
    // PaintOrder is read without a null check, so it must exist before the first draw.
    for (const ecs::Entity e : world.resource<PaintOrder>()->entities) {
        add_node(e);
    }
}

void DrawExtractor::add_node(ecs::Entity e) {
    const ComputedNode* computed = computed_->find(e);
    if (computed == nullptr) {
        return;
    }
    const Rect& r = computed->rect;
    // Entities with Text but no Node take their border and padding from a default-constructed
    // Node.
    static constexpr Node default_node{};
    const Node* found = nodes_->find(e);
    const Node& style = found != nullptr ? *found : default_node;

    if (const BackgroundColor* background = backgrounds_->find(e); background != nullptr) {
        list_.commands.emplace_back(backend::FillRect{r, background->color});
    }
    if (const BorderColor* border = borders_->find(e); border != nullptr) {
        const Edges& b = style.border;
        const float inner_height = std::max(0.0F, r.height - b.top - b.bottom);
        // Top and bottom strips span the full width and the side strips fit between them: a 100 by
        // 40 rect with 2 px borders gives sides 36 high.
        const Rect strips[] = {
            {r.x, r.y, r.width, b.top},
            {r.x, r.bottom() - b.bottom, r.width, b.bottom},
            {r.x, r.y + b.top, b.left, inner_height},
            {r.right() - b.right, r.y + b.top, b.right, inner_height},
        };
        for (const Rect& strip : strips) {
            // An edge with zero width produces no command.
            if (strip.width > 0 && strip.height > 0) {
                list_.commands.emplace_back(backend::FillRect{strip, border->color});
            }
        }
    }
    if (const Text* text = texts_->find(e); text != nullptr && !text->value.empty()) {
        // Text starts at the top-left corner of the content box.
        const Vec2 origin{r.x + style.border.left + style.padding.left,
                          r.y + style.border.top + style.padding.top};
        list_.commands.emplace_back(
            backend::DrawText{text->value, text->font_size, text->color, origin});
    }
}

} // namespace engine::ui::detail
