#include "../support/app_harness.hpp"
#include "../support/ui_nodes.hpp"

#include <engine/backend/draw_list.hpp>
#include <engine/ui/components.hpp>

#include <gtest/gtest.h>

namespace backend = engine::backend;
namespace ecs = engine::ecs;
namespace ui = engine::ui;
using engine::test::box;

namespace {

class DrawList : public engine::test::AppHarness {
protected:
    const ui::Color background = ui::Color::srgb(0.1F, 0.15F, 0.2F);
    const ui::Color frame = ui::Color::srgba(0.8F, 0.2F, 0.2F, 0.5F);
    const ui::Color ink = ui::Color::grey(0.95F);

    /// A root with a framed box (border 2, no background) and a padded text box.
    void spawn_screen() {
        ecs::World& world = app.world();
        const ecs::Entity root =
            world.spawn_with(box(0, 0, 400, 300), ui::BackgroundColor{background});
        ui::Node framed = box(10, 10, 100, 50);
        framed.border = ui::Edges::all(2);
        const ecs::Entity a = world.spawn_with(framed, ui::BorderColor{frame});
        ui::Node padded = box(10, 100, 100, 50);
        padded.padding = ui::Edges::all(5);
        const ecs::Entity b = world.spawn_with(padded, ui::Text{"Hola", 20, ink});
        const ecs::Entity empty = world.spawn_with(box(10, 200, 10, 10), ui::Text{"", 20, ink});
        world.add_child(root, a);
        world.add_child(root, b);
        world.add_child(root, empty);
    }
};

TEST_F(DrawList, PaintsBackgroundsBordersAndTextsInPaintingOrder) {
    app.world().spawn_with(ui::Camera2d{});
    spawn_screen();
    step();

    ASSERT_EQ(script.drawn.size(), 1U);
    backend::DrawList expected;
    expected.commands = {
        backend::FillRect{{0, 0, 400, 300}, background},
        backend::FillRect{{10, 10, 100, 2}, frame},
        backend::FillRect{{10, 58, 100, 2}, frame},
        backend::FillRect{{10, 12, 2, 46}, frame},
        backend::FillRect{{108, 12, 2, 46}, frame},
        backend::DrawText{"Hola", 20, ink, {15, 105}},
    };
    EXPECT_EQ(script.drawn.back(), expected);
}

TEST_F(DrawList, WithoutACameraOnlyTheClearColourIsDrawnUntilOneIsSpawned) {
    spawn_screen();
    step();
    ASSERT_EQ(script.drawn.size(), 1U);
    EXPECT_TRUE(script.drawn.back().commands.empty());

    app.world().spawn_with(ui::Camera2d{});
    step();
    ASSERT_EQ(script.drawn.size(), 2U);
    EXPECT_EQ(script.drawn.back().commands.size(), 6U);
}

} // namespace
