/*
 * Tests deferred `Commands` through `AppHarness`. Spawns and resource inserts queued in a frame
 * become visible only in the next frame. `with_children` builds `Parent` and `Children` in spawn
 * order. Commands queued for an entity that an earlier command in the same queue despawned do
 * nothing.
 */
#include "../support/app_harness.hpp"

#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace ecs = engine::ecs;
namespace app = engine::app;

namespace {

struct Marker {
    int id = 0;
};
struct Bonus {
    int value = 0;
};
/// What `look` saw in each frame: how many `Marker` entities, and whether `Bonus` existed.
struct Looks {
    std::vector<int> markers;
    std::vector<bool> bonus;
};
struct SpawnNow {
    bool yes = false;
};

// Clearing `yes` makes it queue the spawn and the insert in the first frame only.
void spawn_marker_and_bonus(ecs::Commands commands, ecs::ResMut<SpawnNow> now) {
    if (now->yes) {
        commands.spawn(Marker{1});
        commands.insert_resource(Bonus{5});
        now.write().yes = false;
    }
}
void look(ecs::Query<const Marker> markers, ecs::OptRes<Bonus> bonus, ecs::ResMut<Looks> looks) {
    int count = 0;
    for ([[maybe_unused]] const Marker& m : markers) {
        ++count;
    }
    looks.write().markers.push_back(count);
    looks.write().bonus.push_back(static_cast<bool>(bonus));
}

class Commands : public engine::test::AppHarness {};

// In frame one, `look` runs after the spawner but before the queued commands are applied, so it
// sees 0 markers and no `Bonus`. In frame two it sees 1 marker and the `Bonus`.
TEST_F(Commands, AreInvisibleWithinTheirStepAndVisibleFromTheNext) {
    app.insert_resource(SpawnNow{true}).init_resource<Looks>();
    // Registered in this order and not shuffled: `look` runs after the spawner in each frame.
    app.add_systems(app::Update, spawn_marker_and_bonus, look);

    step_frames(2);

    const Looks& looks = *app.world().resource<Looks>();
    EXPECT_EQ(looks.markers, (std::vector{0, 1}));
    EXPECT_EQ(looks.bonus, (std::vector{false, true}));
}

// Builds root 0 with children 1, 2 and 4 in that order, and gives 2 the child 3.
void build_tree(ecs::Commands commands) {
    commands.spawn(Marker{0}).with_children([](ecs::ChildBuilder& parent) {
        parent.spawn(Marker{1});
        parent.spawn(Marker{2}).with_children(
            [](ecs::ChildBuilder& inner) { inner.spawn(Marker{3}); });
        parent.spawn(Marker{4});
    });
}

TEST_F(Commands, WithChildrenBuildsTheHierarchyInOrder) {
    app.add_systems(app::Startup, build_tree);
    step();

    ecs::World& world = app.world();
    // Indexes the entities by their `Marker` id, 0 to 4.
    std::vector<ecs::Entity> by_id(5);
    for (const ecs::Entity e : world.storage<Marker>().entities()) {
        by_id[static_cast<std::size_t>(world.get<Marker>(e)->id)] = e;
    }
    EXPECT_EQ(world.get<ecs::Children>(by_id[0])->entities,
              (std::vector{by_id[1], by_id[2], by_id[4]}));
    EXPECT_EQ(world.get<ecs::Children>(by_id[2])->entities, (std::vector{by_id[3]}));
    EXPECT_EQ(world.get<ecs::Parent>(by_id[3])->entity, by_id[2]);
    EXPECT_FALSE(world.has<ecs::Parent>(by_id[0]));
}

// After the first `despawn_recursive`, the insert, the remove and the second despawn all aim at a
// dead entity.
void despawn_then_touch(ecs::Commands commands,
                        ecs::Query<ecs::Entity, ecs::With<Marker>> markers) {
    for (const ecs::Entity e : markers) {
        commands.entity(e).despawn_recursive();
        commands.entity(e).insert(Bonus{1}).remove<Marker>();
        commands.entity(e).despawn_recursive();
    }
    commands.remove_resource<Bonus>(); // absent: nothing happens
}

// A `Bonus` storage size of 1 shows the insert on `doomed` never landed, and `other`'s component
// survived `remove_resource<Bonus>`.
TEST_F(Commands, AimedAtAnEntityDespawnedEarlierInTheQueueDoNothing) {
    const ecs::Entity doomed = app.world().spawn_with(Marker{1});
    const ecs::Entity other = app.world().spawn_with(Bonus{2});
    app.add_systems(app::Update, despawn_then_touch);

    step();

    EXPECT_FALSE(app.world().is_alive(doomed));
    EXPECT_TRUE(app.world().is_alive(other));
    EXPECT_EQ(app.world().storage<Bonus>().size(), 1U);
}

} // namespace
