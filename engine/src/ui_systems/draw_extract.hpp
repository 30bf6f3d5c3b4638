#pragma once

#include <engine/backend/backend.hpp>
#include <engine/backend/draw_list.hpp>
#include <engine/ecs/storage.hpp>
#include <engine/ecs/tick.hpp>
#include <engine/ecs/world.hpp>
#include <engine/ui/components.hpp>
#include <engine/ui/node.hpp>

namespace engine::ui::detail {

/// Turns the laid-out UI into a draw list in painting order and hands it to the backend, only
/// when the picture may differ from the last one.
class DrawExtractor {
public:
    explicit DrawExtractor(ecs::World& world);

    /// Draws if the layout ran, a colour, text or camera changed, or the backend asked;
    /// returns whether it drew.
    bool run(ecs::World& world, backend::Backend& backend, bool laid_out, bool requested);

private:
    [[nodiscard]] bool needs_draw(bool laid_out, bool requested) const;
    void build_list(const ecs::World& world);
    void add_node(ecs::Entity e);

    const ecs::ComponentStorage<Node>* nodes_;
    const ecs::ComponentStorage<ComputedNode>* computed_;
    const ecs::ComponentStorage<BackgroundColor>* backgrounds_;
    const ecs::ComponentStorage<BorderColor>* borders_;
    const ecs::ComponentStorage<Text>* texts_;
    const ecs::ComponentStorage<Camera2d>* cameras_;
    ecs::Tick last_tick_ = 0;
    bool drawn_once_ = false;
    backend::DrawList list_;
};

} // namespace engine::ui::detail
