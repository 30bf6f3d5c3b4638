/*
 * Tests when systems see resources and components as changed or added. Each system is built with
 * `make_system` against one `World` and run in registration order by `run_all`, which applies
 * queued commands once after all of them. Readers log into `Sightings<Id>` resources. The tests
 * pin down these rules: a system's first run sees everything as changed, insertion counts as
 * changed and added, a `write()` counts even if the value stays the same, read-only access through
 * write handles marks nothing, and each reader sees a write exactly once.
 */
#include <engine/ecs/command_queue.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/ecs/system.hpp>
#include <engine/ecs/world.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ecs = engine::ecs;

namespace {

struct Score {
    int value = 0;
};
struct Health {
    int value = 0;
};

/// What reader number `Id` saw at each of its runs.
template <int Id>
struct Sightings {
    std::vector<bool> changed;
    std::vector<bool> added;
};

// `OptRes` lets it run before `Score` exists, in which case it records false for both flags.
template <int Id>
void watch_score(ecs::OptRes<Score> score, ecs::ResMut<Sightings<Id>> seen) {
    seen.write().changed.push_back(score && score.is_changed());
    seen.write().added.push_back(score && score.is_added());
}

/// Writes `Score` without changing its value, but only when `WriteNow` says so.
struct WriteNow {
    bool yes = false;
};
// Assigning the value to itself through `write()` must still mark `Score` as changed.
void rewrite_score(ecs::ResMut<Score> score, ecs::Res<WriteNow> now) {
    if (now->yes) {
        score.write() = *score;
    }
}
// Reading through `operator->` on a `ResMut` is expected not to mark the resource.
void peek_score(ecs::ResMut<Score> score, ecs::ResMut<Sightings<99>> seen) {
    seen.write().changed.push_back(score->value != 0); // const access only
}

// Records only whether any entity passed the `Changed<Health>` filter on this run.
template <int Id>
void watch_health(ecs::Query<ecs::Entity, ecs::Changed<Health>> changed,
                  ecs::ResMut<Sightings<Id>> seen) {
    int count = 0;
    for ([[maybe_unused]] ecs::Entity e : changed) {
        ++count;
    }
    seen.write().changed.push_back(count > 0);
}
// Writes through `write()` on every `Health`, leaving the value as it was.
void rewrite_health(ecs::Query<Health> health, ecs::Res<WriteNow> now) {
    for (ecs::Mut<Health> h : health) {
        if (now->yes) {
            h.write().value = h->value;
        }
    }
}
void peek_health(ecs::Query<Health> health, ecs::ResMut<Sightings<98>> seen) {
    for (ecs::Mut<Health> h : health) {
        seen.write().changed.push_back(h->value == 0);
    }
}

class ChangeDetection : public ::testing::Test {
protected:
    // Systems run in the order they are added here, which decides whether a reader runs before or
    // after a writer.
    template <class... Ps>
    ecs::System& add(void (*fn)(Ps...)) {
        return *systems.emplace_back(ecs::make_system(fn, world));
    }
    /// Runs every added system once, in order, and applies their commands.
    void run_all() {
        for (auto& system : systems) {
            system->run(world, commands);
        }
        commands.apply(world);
    }
    template <int Id>
    const Sightings<Id>& seen() {
        return *world.resource<Sightings<Id>>();
    }

    ecs::World world;
    ecs::CommandQueue commands;
    std::vector<std::unique_ptr<ecs::System>> systems;
};

using Runs = std::vector<bool>;

TEST_F(ChangeDetection, FirstRunSeesEveryResourceAndComponentAsChanged) {
    world.insert_resource(Score{});
    world.spawn_with(Health{5});
    world.init_resource<Sightings<1>>();
    world.init_resource<Sightings<2>>();
    add(&watch_score<1>);
    add(&watch_health<2>);

    run_all();
    run_all();

    EXPECT_EQ(seen<1>().changed, (Runs{true, false}));
    EXPECT_EQ(seen<2>().changed, (Runs{true, false}));
}

// The first two runs happen before `Score` exists and record false. The insertion between runs two
// and three is seen once, on run three.
TEST_F(ChangeDetection, InsertionCountsAsChangedAndAdded) {
    world.init_resource<Sightings<1>>();
    add(&watch_score<1>);
    run_all(); // no Score yet
    run_all();
    world.insert_resource(Score{3});
    run_all();
    run_all();

    EXPECT_EQ(seen<1>().changed, (Runs{false, false, true, false}));
    EXPECT_EQ(seen<1>().added, (Runs{false, false, true, false}));
}

// Reinserting an equal value still counts as a change, but `added` is true only for the first
// insertion.
TEST_F(ChangeDetection, ReplacingAResourceCountsAsChangedButNotAdded) {
    world.insert_resource(Score{1});
    world.init_resource<Sightings<1>>();
    add(&watch_score<1>);
    run_all();
    world.insert_resource(Score{1});
    run_all();

    EXPECT_EQ(seen<1>().changed, (Runs{true, true}));
    EXPECT_EQ(seen<1>().added, (Runs{true, false}));
}

// A reader that runs after the writer sees the write in the same run; one that ran before sees
// it at its next run. Each sees it once, and a write that leaves the value as it was counts.
TEST_F(ChangeDetection, WriteIsSeenOnceByReadersBeforeAndAfterTheWriter) {
    world.insert_resource(Score{7});
    world.insert_resource(WriteNow{});
    world.init_resource<Sightings<1>>();
    world.init_resource<Sightings<2>>();
    add(&watch_score<1>);
    add(&rewrite_score);
    add(&watch_score<2>);

    // On run two, reader 1 runs before the write and sees nothing, while reader 2 runs after it
    // and sees it. On run three, reader 1 picks up that write and reader 2 does not.
    run_all(); // first runs: everything counts
    // Flipping `WriteNow` through the slot happens outside any system, between runs.
    world.resource_slot<WriteNow>().value->yes = true;
    run_all(); // the write happens between the two readers
    world.resource_slot<WriteNow>().value->yes = false;
    run_all();
    run_all();

    EXPECT_EQ(seen<1>().changed, (Runs{true, false, true, false}));
    EXPECT_EQ(seen<2>().changed, (Runs{true, true, false, false}));
    EXPECT_EQ(world.resource<Score>()->value, 7);
}

TEST_F(ChangeDetection, ComponentWriteIsSeenOnceByFiltersBeforeAndAfterTheWriter) {
    world.spawn_with(Health{4});
    world.insert_resource(WriteNow{});
    world.init_resource<Sightings<1>>();
    world.init_resource<Sightings<2>>();
    add(&watch_health<1>);
    add(&rewrite_health);
    add(&watch_health<2>);

    run_all();
    world.resource_slot<WriteNow>().value->yes = true;
    run_all();
    world.resource_slot<WriteNow>().value->yes = false;
    run_all();
    run_all();

    EXPECT_EQ(seen<1>().changed, (Runs{true, false, true, false}));
    EXPECT_EQ(seen<2>().changed, (Runs{true, true, false, false}));
}

// The peekers run before the watchers every time, so any mark they made would show up in the
// watchers' second and third runs.
TEST_F(ChangeDetection, ConstAccessThroughWriteHandlesMarksNothing) {
    world.insert_resource(Score{1});
    world.spawn_with(Health{1});
    world.init_resource<Sightings<1>>();
    world.init_resource<Sightings<2>>();
    world.init_resource<Sightings<98>>();
    world.init_resource<Sightings<99>>();
    add(&peek_score);
    add(&peek_health);
    add(&watch_score<1>);
    add(&watch_health<2>);

    run_all();
    run_all();
    run_all();

    EXPECT_EQ(seen<1>().changed, (Runs{true, false, false}));
    EXPECT_EQ(seen<2>().changed, (Runs{true, false, false}));
}

// A bare entity matches nothing. Adding `Health` to it later counts as a change once, on the next
// run.
TEST_F(ChangeDetection, ComponentInsertedLaterCountsForChangedFilter) {
    world.init_resource<Sightings<1>>();
    add(&watch_health<1>);
    run_all();
    const ecs::Entity e = world.spawn();
    run_all();
    world.insert(e, Health{2});
    run_all();
    run_all();

    EXPECT_EQ(seen<1>().changed, (Runs{false, false, true, false}));
}

} // namespace

namespace {

struct NeverInserted {};
void needs_missing(ecs::Res<NeverInserted>) {}

// `EXPECT_DEATH` runs the system in a child process, and the message must match this regex, so it
// must include the type's name.
TEST(SystemParamsDeath, MissingRequiredResourceNamesItsType) {
    ecs::World world;
    ecs::CommandQueue commands;
    auto system = ecs::make_system(&needs_missing, world);
    EXPECT_DEATH(system->run(world, commands), "required resource missing: .*NeverInserted");
}

} // namespace
