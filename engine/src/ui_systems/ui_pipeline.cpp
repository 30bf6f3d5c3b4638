#include "ui_systems/ui_pipeline.hpp"

#include "ui_systems/paint_order.hpp"

#include <engine/ui/components.hpp>

namespace engine::ui::detail {

namespace {
ecs::World& with_ui_resources(ecs::World& world) {
    world.init_resource<PaintOrder>();
    world.init_resource<PressCapture>();
    // The builders spawn only Button; its interaction starts at None.
    world.add_required_component<Button, Interaction>();
    return world;
}
} // namespace

UiPipeline::UiPipeline(ecs::World& world) : layout_(with_ui_resources(world)), draw_(world) {}

} // namespace engine::ui::detail
