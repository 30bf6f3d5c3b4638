#pragma once

#include "ui_systems/draw_extract.hpp"
#include "ui_systems/layout_extract.hpp"

#include <engine/backend/backend.hpp>
#include <engine/ecs/world.hpp>

namespace engine::ui::detail {

/// The UI's end of the frame: layout, then drawing, each only when needed.
class UiPipeline {
public:
    /// Registers the UI's resources and component rules in `world`.
    explicit UiPipeline(ecs::World& world);

    /// Lays out if needed; returns whether it did.
    bool lay_out(ecs::World& world, backend::Backend& backend) {
        return layout_.run(world, backend);
    }
    /// Draws if needed; returns whether it did.
    bool draw(ecs::World& world, backend::Backend& backend, bool laid_out, bool requested) {
        return draw_.run(world, backend, laid_out, requested);
    }

private:
    LayoutExtractor layout_;
    DrawExtractor draw_;
};

} // namespace engine::ui::detail
