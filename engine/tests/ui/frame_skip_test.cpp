#include "../support/app_harness.hpp"
#include "../support/ui_nodes.hpp"

#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/ui/components.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace app = engine::app;
namespace backend = engine::backend;
namespace ecs = engine::ecs;
namespace ui = engine::ui;
using engine::test::box;

namespace {

struct Relayouts {
    std::vector<int> per_frame;
};
void count_relayouts(ecs::Query<ecs::Entity, ecs::Changed<ui::ComputedNode>> changed,
                     ecs::ResMut<Relayouts> relayouts) {
    int n = 0;
    for ([[maybe_unused]] ecs::Entity e : changed) {
        ++n;
    }
    relayouts.write().per_frame.push_back(n);
}

struct MenuEntities {
    ecs::Entity root, title, button, label;
};

/// What a case may change before the frame under test.
struct Scene {
    ecs::World& world;
    const MenuEntities& menu;
    engine::test::FakeBackendScript& script;
    backend::PlatformInput& input;
};

/// A menu-sized screen: a root with a title, a button with a label, and a text.
class FrameSkip : public engine::test::AppHarness {
protected:
    FrameSkip() {
        ecs::World& world = app.world();
        world.spawn_with(ui::Camera2d{});
        menu.root =
            world.spawn_with(box(0, 0, 1280, 720), ui::BackgroundColor{ui::Color::grey(0.1F)});
        menu.title = world.spawn_with(ui::Text{"Titulo", 48, ui::Color::grey(0.95F)});
        menu.button = world.spawn_with(box(100, 100, 300, 60), ui::Button{},
                                       ui::BackgroundColor{ui::Color::srgb(0.2F, 0.4F, 0.8F)});
        menu.label = world.spawn_with(ui::Text{"Jugar", 24, ui::Color::grey(0.95F)});
        world.add_child(menu.root, menu.title);
        world.add_child(menu.root, menu.button);
        world.add_child(menu.button, menu.label);
        step(); // the first frame lays out and draws
    }

    MenuEntities menu;
};

TEST_F(FrameSkip, IdleFramesNeitherLayOutNorDraw) {
    ASSERT_EQ(app.layout_count(), 1U);
    ASSERT_EQ(app.draw_count(), 1U);
    step_frames(10);
    EXPECT_EQ(app.layout_count(), 1U);
    EXPECT_EQ(app.draw_count(), 1U);
    EXPECT_EQ(script.drawn.size(), 1U);
}

struct SkipCase {
    std::string name;
    std::function<void(Scene&)> change;
    bool lays_out;
    bool draws;
};

class WhatAFrameRedoes : public FrameSkip, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(WhatAFrameRedoes, OnlyWhatTheChangeNeeds) {
    backend::PlatformInput input;
    Scene scene{app.world(), menu, script, input};
    GetParam().change(scene);
    step(input);

    EXPECT_EQ(app.layout_count(), GetParam().lays_out ? 2U : 1U);
    EXPECT_EQ(app.draw_count(), GetParam().draws ? 2U : 1U);
    step_frames(2); // and back to idle
    EXPECT_EQ(app.layout_count(), GetParam().lays_out ? 2U : 1U);
    EXPECT_EQ(app.draw_count(), GetParam().draws ? 2U : 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WhatAFrameRedoes,
    ::testing::Values(
        SkipCase{"ColourWrittenWithoutChange",
                 [](Scene& s) { (void)s.world.get_mut<ui::BackgroundColor>(s.menu.button); }, false,
                 true},
        SkipCase{"TextWritten",
                 [](Scene& s) { s.world.get_mut<ui::Text>(s.menu.label)->value = "Salir"; }, true,
                 true},
        SkipCase{"NodeWritten", [](Scene& s) { (void)s.world.get_mut<ui::Node>(s.menu.root); },
                 true, true},
        SkipCase{"ChildSpawned",
                 [](Scene& s) {
                     s.world.add_child(s.menu.root, s.world.spawn_with(ui::Text{"v1.0.0", 14}));
                 },
                 true, true},
        SkipCase{"SubtreeDespawned", [](Scene& s) { s.world.despawn_recursive(s.menu.button); },
                 true, true},
        SkipCase{"WindowResized",
                 [](Scene& s) {
                     s.script.window = {800, 600};
                 },
                 true, true},
        SkipCase{"RedrawRequested", [](Scene& s) { s.input.redraw_requested = true; }, false, true},
        SkipCase{"ButtonHovered",
                 [](Scene& s) {
                     s.input.pointer = ui::Vec2{150, 120};
                 },
                 false, false},
        SkipCase{"KeyPressed", [](Scene& s) { s.input.keys_down.push_back(engine::input::Key::R); },
                 false, false}),
    [](const auto& test_case) { return test_case.param.name; });

TEST_F(FrameSkip, RelayoutRewritesOnlyTheRectanglesThatMoved) {
    app.init_resource<Relayouts>();
    app.add_systems(app::Update, count_relayouts);
    step(); // its first run sees every rectangle
    app.world().get_mut<ui::Node>(menu.button)->top = ui::Val::px(200);
    step(); // layout at the end of this frame
    step(); // seen here

    // The button and its label moved; the root and the title did not.
    EXPECT_EQ(app.world().resource<Relayouts>()->per_frame, (std::vector{4, 0, 2}));
}

TEST_F(FrameSkip, EachDistinctTextIsMeasuredOnce) {
    const std::size_t measured = script.texts_measured;
    app.world().get_mut<ui::Node>(menu.root)->width = ui::Val::px(1000);
    step();
    script.window = {1024, 768};
    step();
    EXPECT_EQ(app.layout_count(), 3U);
    EXPECT_EQ(script.texts_measured, measured);
}

} // namespace
