#include "../support/ui_nodes.hpp"

#include <engine/app/app.hpp>
#include <engine/app/app_exit.hpp>
#include <engine/app/state.hpp>
#include <engine/ecs/event.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/input/keyboard.hpp>
#include <engine/testing/test_app.hpp>
#include <engine/ui/components.hpp>
#include <engine/ui/node.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app = engine::app;
namespace ecs = engine::ecs;
namespace ui = engine::ui;

namespace {

using engine::input::Key;
using engine::test::box;
using engine::testing::TestApp;
using engine::testing::TestAppError;

struct PlayButton {};
struct ExitButton {};
enum class Screen { Menu, Game };

struct Seen {
    int presses = 0;
    int r_presses = 0;
};

void count_presses(
    ecs::Query<const ui::Interaction, ecs::Changed<ui::Interaction>, ecs::With<PlayButton>> play,
    ecs::ResMut<Seen> seen, app::NextState<Screen> next) {
    for (const ui::Interaction interaction : play) {
        if (interaction == ui::Interaction::Pressed) {
            ++seen.write().presses;
            next.set(Screen::Game);
        }
    }
}

void count_r(ecs::Res<engine::input::Keyboard> keyboard, ecs::ResMut<Seen> seen) {
    if (keyboard->just_pressed(Key::R)) {
        ++seen.write().r_presses;
    }
}

void exit_on_press(
    ecs::Query<const ui::Interaction, ecs::Changed<ui::Interaction>, ecs::With<ExitButton>> exit,
    ecs::EventWriter<app::AppExit> exits) {
    for (const ui::Interaction interaction : exit) {
        if (interaction == ui::Interaction::Pressed) {
            exits.send(app::AppExit::success());
        }
    }
}

class TestAppHarness : public testing::Test {
protected:
    TestAppHarness() {
        t.app().init_state(Screen::Menu).init_resource<Seen>();
        t.app().add_systems(app::Update, count_presses, count_r, exit_on_press);
    }
    const Seen& seen() const { return *t.resource<Seen>(); }

    TestApp t;
};

TEST_F(TestAppHarness, ClickPressesTheMarkedButtonOnce) {
    const ecs::Entity play =
        t.world().spawn_with(box(100, 50, 300, 60), ui::Button{}, PlayButton{});
    t.world().spawn_with(box(100, 200, 300, 60), ui::Button{}); // a bystander
    t.step();
    EXPECT_EQ(t.rect_of<PlayButton>(), (ui::Rect{100, 50, 300, 60}));

    t.click<PlayButton>();
    EXPECT_EQ(seen().presses, 1);
    EXPECT_EQ(*t.world().get<ui::Interaction>(play), ui::Interaction::Hovered);
    EXPECT_EQ(t.state<Screen>(), Screen::Game);
    t.step(5);
    EXPECT_EQ(seen().presses, 1) << "a click is one press, not one per frame";
}

TEST_F(TestAppHarness, PressedKeyIsSeenInOneFrame) {
    t.press_key(Key::R);
    t.step(3);
    EXPECT_EQ(seen().r_presses, 1);
}

TEST_F(TestAppHarness, ClickThatEndsTheAppFinishesQuietly) {
    t.world().spawn_with(box(0, 0, 100, 100), ui::Button{}, ExitButton{});
    t.step();
    t.click<ExitButton>(); // the release frame must not run after the exit
    ASSERT_TRUE(t.app().exit_status());
    EXPECT_TRUE(t.app().exit_status()->is_success());
    t.step(); // still nothing to run
}

TEST_F(TestAppHarness, TextsComeInTreeOrderAndMatchWhole) {
    ui::Node column;
    column.flex_direction = ui::FlexDirection::Column;
    const ecs::Entity root = t.world().spawn_with(column);
    // Spawned in the opposite order to the tree's, so spawn order cannot pass for tree order.
    const ecs::Entity version = t.world().spawn_with(ui::Text{"v1.0.0", 14});
    const ecs::Entity button = t.world().spawn_with(ui::Node{}, ui::Button{});
    const ecs::Entity label = t.world().spawn_with(ui::Text{"Jugar vs Bot", 24});
    const ecs::Entity title = t.world().spawn_with(ui::Text{"Vantorel", 48});
    t.world().add_child(root, title);
    t.world().add_child(root, button);
    t.world().add_child(button, label);
    t.world().add_child(root, version);
    t.step();

    EXPECT_EQ(t.texts(), (std::vector<std::string>{"Vantorel", "Jugar vs Bot", "v1.0.0"}));
    EXPECT_EQ(t.find_text("Jugar vs Bot"), label);
    EXPECT_FALSE(t.has_text("Jugar"));
    EXPECT_FALSE(t.find_text("Salir"));
}

TEST_F(TestAppHarness, RefusesAmbiguousOrUnlaidMarkers) {
    EXPECT_THROW(t.click<PlayButton>(), TestAppError) << "no entity";
    t.world().spawn_with(box(0, 0, 10, 10), PlayButton{});
    EXPECT_THROW((void)t.rect_of<PlayButton>(), TestAppError) << "not laid out";
    t.world().spawn_with(box(0, 20, 10, 10), PlayButton{});
    t.step();
    EXPECT_THROW((void)t.find_one<PlayButton>(), TestAppError) << "two";
    EXPECT_EQ(t.find_all<PlayButton>().size(), 2U);
}

} // namespace
