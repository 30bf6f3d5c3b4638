/*
 * Checks how screens come and go as the app state changes. A test arms a `PlannedRequest`
 * resource, and a per-frame system turns it into a state request. A small marked tree, spawned on
 * entering any state, shows what leaving a state takes with it. Other tests cover asking for the
 * current state again, a click that changes screens, and the game-state plugin, whose defaults
 * must not overwrite a resource inserted before it.
 */
#include "app_setup.hpp"
#include "game_state.hpp"
#include "states.hpp"
#include "ui/main_menu.hpp"

#include <engine/app/app.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/res.hpp>
#include <engine/testing/test_app.hpp>
#include <engine/ui/components.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace client {
namespace {

using engine::ecs::Entity;
using engine::testing::TestApp;

/// A state request that a test arms; written by a per-frame system, as screens do.
struct PlannedRequest {
    std::optional<AppState> next;
};
void request_planned(engine::app::NextState<AppState> next_state,
                     engine::ecs::ResMut<PlannedRequest> plan) {
    // The request is passed on once and then cleared; without the reset, every later frame would
    // ask for the same state again.
    if (plan->next) {
        next_state.set(*plan->next);
        plan.write().next.reset();
    }
}

struct Leaf {};
/// Stands in for a screen: a root, a child and a grandchild, in whatever state is entered.
void spawn_marked_tree(engine::ecs::Commands commands) {
    // Only the root carries `StateUi`; the grandchild is found by `Leaf`. So the old leaf dies
    // only if leaving a state despawns the whole tree below each root.
    commands.spawn(StateUi{}).with_children([](engine::ecs::ChildBuilder& root) {
        root.spawn().with_children([](engine::ecs::ChildBuilder& child) { child.spawn(Leaf{}); });
    });
}

TEST(StatePluginTest, LeavingEveryStateDespawnsItsTreesAndKeepsTheCamera) {
    TestApp test;
    test.app().init_state(AppState::MainMenu);
    test.app().add_plugins(StatePlugin{});
    test.app().init_resource<PlannedRequest>();
    // The camera is spawned once at startup with no `StateUi`, so no state exit should touch it.
    test.app().add_systems(engine::app::Startup, setup_camera);
    test.app().add_systems(engine::app::Update, request_planned);
    for (const AppState state : ALL_APP_STATES) {
        test.app().add_systems(engine::app::OnEnter{state}, spawn_marked_tree);
    }
    test.step();

    // Through every state and back to the first: each exit must take the whole tree along.
    for (std::size_t i = 1; i <= ALL_APP_STATES.size(); ++i) {
        // The modulo wraps the last pass back to index 0. With N states, i = N requests
        // `ALL_APP_STATES[0]` and closes the loop.
        const AppState next = ALL_APP_STATES[i % ALL_APP_STATES.size()];
        const std::vector<Entity> old_leaves = test.find_all<Leaf>();
        ASSERT_EQ(old_leaves.size(), 1U);
        test.world().resource_mut<PlannedRequest>()->next = next;
        // Two frames: `request_planned` sets the request in the first, and the new state is
        // entered in the next.
        test.step(2);
        EXPECT_EQ(test.state<AppState>(), next);
        EXPECT_EQ(test.find_all<StateUi>().size(), 1U);
        const std::vector<Entity> leaves = test.find_all<Leaf>();
        ASSERT_EQ(leaves.size(), 1U);
        EXPECT_NE(leaves.front(), old_leaves.front());
        EXPECT_FALSE(test.world().is_alive(old_leaves.front()));
        EXPECT_EQ(test.find_all<engine::ui::Camera2d>().size(), 1U);
    }
}

TEST(StatePluginTest, RequestingTheCurrentStateKeepsTheScreenAndItsResources) {
    TestApp test;
    build_client_app(test.app());
    test.app().init_resource<PlannedRequest>();
    test.app().add_systems(engine::app::Update, request_planned);
    // A non-default mode, so a wrongly rerun exit or enter that reset it would show up below.
    test.app().insert_resource(game_state::GameMode::Online);
    test.step();
    const Entity button = test.find_one<ui::main_menu::PlayLocalButton>();

    test.world().resource_mut<PlannedRequest>()->next = AppState::MainMenu;
    test.step(2);

    // The same button entity still alive means the screen was neither despawned nor rebuilt.
    EXPECT_TRUE(test.world().is_alive(button));
    EXPECT_EQ(test.find_one<ui::main_menu::PlayLocalButton>(), button);
    EXPECT_EQ(test.find_all<StateUi>().size(), 1U);
    EXPECT_EQ(*test.resource<game_state::GameMode>(), game_state::GameMode::Online);
}

TEST(StatePluginTest, APressThatLeavesAScreenDoesNotActOnTheNext) {
    TestApp test;
    build_client_app(test.app());
    test.step();
    const Entity menu_root = test.find_one<StateUi>();
    test.click<ui::main_menu::PlayLocalButton>();
    EXPECT_EQ(test.state<AppState>(), AppState::LocalSetup);
    EXPECT_FALSE(test.world().is_alive(menu_root));
    // A button on the new screen still `Pressed` from the same click would act on that screen.
    for (const Entity e : test.find_all<engine::ui::Button>()) {
        EXPECT_NE(*test.world().get<engine::ui::Interaction>(e), engine::ui::Interaction::Pressed);
    }
}

TEST(GameStatePluginTest, InsertsDefaultsAndKeepsWhatIsAlreadyThere) {
    TestApp test;
    // Both values differ from the defaults. They are inserted before the plugin, so the check
    // tells "kept" from "replaced".
    const game_state::GameConfig custom{.no_touch = false, .bot_difficulty = 3};
    test.app().insert_resource(custom);
    test.app().add_plugins(game_state::GameStatePlugin{});
    test.step();
    EXPECT_EQ(*test.resource<game_state::GameConfig>(), custom);
    EXPECT_EQ(*test.resource<game_state::GameMode>(), game_state::GameMode::Local);
    EXPECT_EQ(*test.resource<game_state::OnlineData>(), game_state::OnlineData{});
}

} // namespace
} // namespace client
