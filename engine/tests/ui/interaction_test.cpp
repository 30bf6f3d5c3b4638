/*
 * Tests how UI buttons get their `Interaction` value from pointer input stepped through the app
 * harness: hovering, pressing and releasing, overlapping buttons, and a press that switches
 * screens. The fixture registers a `ChangeLog` resource and an Update system that records each
 * entity whose `Interaction` was written, with its value, and counts the writes of `Pressed`.
 * Tests can therefore check both the current value and how often it was written. Input is built as
 * separate `PlatformInput` values for pointer position, left down and left up, each fed to one
 * frame by `step`.
 */
#include "../support/app_harness.hpp"
#include "../support/ui_nodes.hpp"

#include <engine/app/app.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/ui/components.hpp>
#include <engine/ui/node.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace app = engine::app;
namespace backend = engine::backend;
namespace ecs = engine::ecs;
namespace ui = engine::ui;

namespace {

using engine::test::box;

/// Every change of `Interaction` seen by a per-frame system, as "entity:value".
struct ChangeLog {
    // Entries in the order the system saw them; `presses` counts the entries whose value is
    // `Pressed`.
    std::vector<std::pair<ecs::Entity, ui::Interaction>> changes;
    int presses = 0;
};
void log_changes(
    ecs::Query<ecs::Entity, const ui::Interaction, ecs::Changed<ui::Interaction>> changed,
    ecs::ResMut<ChangeLog> log) {
    // The `Changed` filter yields an entity only after its `Interaction` was written, so the log
    // holds writes rather than every frame's value.
    for (auto [e, interaction] : changed) {
        log.write().changes.emplace_back(e, interaction);
        if (interaction == ui::Interaction::Pressed) {
            ++log.write().presses;
        }
    }
}

class Interaction : public engine::test::AppHarness {
protected:
    // Registered before any test body runs, so every frame a test steps is logged from the first.
    Interaction() {
        app.init_resource<ChangeLog>();
        app.add_systems(app::Update, log_changes);
    }
    ecs::Entity spawn_button(ui::Node node) { return app.world().spawn_with(node, ui::Button{}); }
    ui::Interaction interaction(ecs::Entity e) { return *app.world().get<ui::Interaction>(e); }
    const ChangeLog& log() { return *app.world().resource<ChangeLog>(); }
    // Resets the log through the resource slot, so that entries from setup frames such as layout
    // do not count.
    void clear_log() { *app.world().resource_slot<ChangeLog>().value = ChangeLog{}; }

    // Each helper sets one field of a default `PlatformInput`; `press` and `release` carry no
    // pointer, and the tests rely on the last position from `at` staying in effect.
    static backend::PlatformInput at(float x, float y) {
        backend::PlatformInput in;
        in.pointer = ui::Vec2{x, y};
        return in;
    }
    static backend::PlatformInput press() {
        backend::PlatformInput in;
        in.left_down = true;
        return in;
    }
    static backend::PlatformInput release() {
        backend::PlatformInput in;
        in.left_up = true;
        return in;
    }
};

TEST_F(Interaction, ButtonStartsAtNoneAndIsWrittenOnlyWhenItChanges) {
    const ecs::Entity button = spawn_button(box(100, 100, 200, 50));
    // Without a layout frame the button has no rectangle to test the pointer against.
    step(); // lays the button out
    EXPECT_EQ(interaction(button), ui::Interaction::None);
    clear_log();

    // The button spans x 100 to 300 and y 100 to 150, so all three positions are inside it and
    // only the first should write `Hovered`.
    for (const float x : {110.0F, 150.0F, 190.0F}) {
        step(at(x, 120));
    }
    // Both positions are outside, so only the first should write `None`.
    step(at(10, 10));
    step(at(20, 10));

    using Changes = std::vector<std::pair<ecs::Entity, ui::Interaction>>;
    EXPECT_EQ(log().changes,
              (Changes{{button, ui::Interaction::Hovered}, {button, ui::Interaction::None}}));
}

TEST_F(Interaction, HeldPressActsOnceAndEndsHoveredOrNoneByPosition) {
    const ecs::Entity button = spawn_button(box(100, 100, 200, 50));
    step(at(150, 120));
    step(press());
    // Five more frames with the button held must not write `Pressed` again, so the count stays 1.
    step_frames(5);
    EXPECT_EQ(interaction(button), ui::Interaction::Pressed);
    EXPECT_EQ(log().presses, 1);

    // Released over the button, it falls back to `Hovered` rather than `None`.
    step(release());
    EXPECT_EQ(interaction(button), ui::Interaction::Hovered);
    step(press());
    EXPECT_EQ(log().presses, 2);

    step(at(500, 500)); // dragged off: still pressed until the release
    EXPECT_EQ(interaction(button), ui::Interaction::Pressed);
    step(release());
    // Released away from the button, it ends at `None`.
    EXPECT_EQ(interaction(button), ui::Interaction::None);
}

// The press starts at (10, 10), outside the button, so moving onto it while held only hovers it.
TEST_F(Interaction, PressThatBeginsOutsideAButtonNeverPressesIt) {
    const ecs::Entity button = spawn_button(box(100, 100, 200, 50));
    step(at(10, 10));
    step(press());
    step(at(150, 120));
    EXPECT_EQ(interaction(button), ui::Interaction::Hovered);
    step(release());
    EXPECT_EQ(log().presses, 0);
}

struct OverlapCase {
    std::string name;
    bool nested; // the top button is a child of the bottom one, else a later sibling
};

class Overlap : public Interaction, public ::testing::WithParamInterface<OverlapCase> {};

// Bottom covers 100 to 400 on both axes. The nested top at (50, 50) is placed relative to bottom
// and the sibling top is at (150, 150), so in both cases top covers 150 to 250. (200, 200) lies in
// both buttons, and only top may react.
TEST_P(Overlap, TopmostButtonAloneIsHoveredAndPressed) {
    ecs::World& world = app.world();
    const ecs::Entity root = world.spawn_with(box(0, 0, 1280, 720));
    const ecs::Entity bottom = spawn_button(box(100, 100, 300, 300));
    world.add_child(root, bottom);
    const ecs::Entity top =
        spawn_button(GetParam().nested ? box(50, 50, 100, 100) : box(150, 150, 100, 100));
    world.add_child(GetParam().nested ? bottom : root, top);
    step(); // lays the buttons out
    step(at(200, 200));

    EXPECT_EQ(interaction(top), ui::Interaction::Hovered);
    EXPECT_EQ(interaction(bottom), ui::Interaction::None);
    step(press());
    EXPECT_EQ(interaction(top), ui::Interaction::Pressed);
    EXPECT_EQ(interaction(bottom), ui::Interaction::None);
    step(release());
    // (120, 120) lies inside bottom but left of and above top's 150 edge.
    step(at(120, 120)); // only the bottom one is here
    EXPECT_EQ(interaction(top), ui::Interaction::None);
    EXPECT_EQ(interaction(bottom), ui::Interaction::Hovered);
}

// Each case's `name` becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Buttons, Overlap,
                         ::testing::Values(OverlapCase{"Child", true},
                                           OverlapCase{"LaterSibling", false}),
                         [](const auto& test_case) { return test_case.param.name; });

// A press on the first screen's button requests the second screen, whose button lies under the
// pointer while the left button is still down.
enum class Screen : std::uint8_t { First, Second };
struct FirstButton {};
struct SecondButton {};
struct SecondPresses {
    int count = 0;
};
void setup_first(ecs::Commands commands) {
    commands.spawn(box(100, 100, 200, 50), ui::Button{}, FirstButton{});
}
void setup_second(ecs::Commands commands) {
    commands.spawn(box(100, 100, 200, 50), ui::Button{}, SecondButton{});
}
// On the frame the first button's value is written as `Pressed`, this requests the second screen.
void leave_first(
    app::NextState<Screen> next,
    ecs::Query<const ui::Interaction, ecs::Changed<ui::Interaction>, ecs::With<FirstButton>> q) {
    for (const ui::Interaction i : q) {
        if (i == ui::Interaction::Pressed) {
            next.set(Screen::Second);
        }
    }
}
void count_second(
    ecs::ResMut<SecondPresses> presses,
    ecs::Query<const ui::Interaction, ecs::Changed<ui::Interaction>, ecs::With<SecondButton>> q) {
    for (const ui::Interaction i : q) {
        if (i == ui::Interaction::Pressed) {
            ++presses.write().count;
        }
    }
}
// Runs on leaving the first screen and removes the first button with all its descendants.
void despawn_first(ecs::Commands commands, ecs::Query<ecs::Entity, ecs::With<FirstButton>> q) {
    for (const ecs::Entity e : q) {
        commands.entity(e).despawn_recursive();
    }
}

// The second button is spawned in the same box, under a pointer whose press began on the first
// button. It must never count as pressed, and after the release it is only hovered.
TEST_F(Interaction, PressThatLeavesAScreenDoesNotActOnTheNextScreensButton) {
    app.init_state(Screen::First).init_resource<SecondPresses>();
    app.add_systems(app::OnEnter{Screen::First}, setup_first);
    app.add_systems(app::OnExit{Screen::First}, despawn_first);
    app.add_systems(app::OnEnter{Screen::Second}, setup_second);
    app.add_systems(app::Update, app::in_state(Screen::First), leave_first);
    app.add_systems(app::Update, app::in_state(Screen::Second), count_second);

    step(at(150, 120));
    step(press());
    step_frames(3); // still held over the second screen's button
    step(release());
    step_frames(2);

    EXPECT_EQ(app.world().resource<app::StateStore<Screen>>()->current, Screen::Second);
    EXPECT_EQ(app.world().resource<SecondPresses>()->count, 0);
    // Index 0 is the only second button, since `setup_second` runs once on entering the screen.
    const ecs::Entity second = app.world().storage<SecondButton>().entities()[0];
    EXPECT_EQ(interaction(second), ui::Interaction::Hovered);
}

} // namespace
