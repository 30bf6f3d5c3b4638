#pragma once

#include "ui_systems/text_measure_cache.hpp"

#include <engine/backend/backend.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/storage.hpp>
#include <engine/ecs/tick.hpp>
#include <engine/ecs/world.hpp>
#include <engine/ui/components.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/node.hpp>

#include <optional>
#include <vector>

namespace engine::ui::detail {

/// Lays the UI out from the entities: builds the layout tree from the entities with `Node` or
/// `Text`, runs the layout, writes `ComputedNode` where it differs and records the painting order.
/// Does nothing unless a node, a text, the hierarchy or the window size changed since last time.
class LayoutExtractor {
public:
    explicit LayoutExtractor(ecs::World& world);

    /// Lays out if needed; returns whether it did.
    bool run(ecs::World& world, backend::Backend& backend);

private:
    [[nodiscard]] bool needs_layout(Size viewport) const;
    void build_tree(ecs::World& world, backend::Backend& backend);
    void write_results(ecs::World& world);
    [[nodiscard]] bool is_ui(ecs::Entity e) const {
        return nodes_->contains(e) || texts_->contains(e);
    }

    const ecs::ComponentStorage<Node>* nodes_;
    const ecs::ComponentStorage<Text>* texts_;
    const ecs::ComponentStorage<ecs::Parent>* parents_;
    const ecs::ComponentStorage<ecs::Children>* children_;
    ecs::Tick last_tick_ = 0;
    std::optional<Size> last_viewport_;
    TextMeasureCache measures_;
    LayoutTree tree_;
    std::vector<ecs::Entity> entities_; // layout node index -> entity
    std::vector<Rect> rects_;
};

} // namespace engine::ui::detail
