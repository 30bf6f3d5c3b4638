/*
 * Tests ECS queries by running plain functions as systems against a World of four entities: a has
 * Pos, b has Pos and Vel, c has Vel, and d has Pos, Vel and Frozen. collect stores the entities
 * matched by Query<Entity, Args...> in a Found resource keyed by the same Args. move_all writes
 * through a filtered query, and look_up checks that get and single apply the query's filters.
 */
#include <engine/ecs/command_queue.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/ecs/system.hpp>
#include <engine/ecs/world.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace ecs = engine::ecs;

namespace {

struct Pos {
    int x = 0;
};
struct Vel {
    int dx = 0;
};
struct Frozen {};

/// The entities that the query `Query<Entity, Args...>` matched, sorted.
template <class... Args>
struct Found {
    std::vector<ecs::Entity> entities;
};

template <class... Args>
void collect(ecs::Query<ecs::Entity, Args...> query, ecs::ResMut<Found<Args...>> found) {
    for (auto row : query) {
        // When Args holds only filters, the query yields the bare Entity. Otherwise each row is a
        // tuple whose first element is the entity.
        if constexpr (std::is_same_v<decltype(row), ecs::Entity>) {
            found.write().entities.push_back(row);
        } else {
            found.write().entities.push_back(std::get<0>(row));
        }
    }
    // Sorting makes the result independent of iteration order. The expectations list entities in
    // spawn order.
    std::sort(found.write().entities.begin(), found.write().entities.end());
}

void move_all(ecs::Query<Pos, const Vel, ecs::Without<Frozen>> movers) {
    for (auto [pos, vel] : movers) {
        pos.write().x += vel.dx;
    }
}

struct Lookups {
    bool frozen_found = true;
    int free_x = 0;
};
void look_up(ecs::Query<ecs::Entity, ecs::With<Frozen>> frozen,
             ecs::Query<const Pos, ecs::Without<Frozen>> free, ecs::ResMut<Lookups> out) {
    for (const ecs::Entity e : frozen) {
        // A frozen entity is excluded from free, so get must return nullptr. frozen_found starts
        // true, so a loop that never ran would leave it true and fail the test.
        out.write().frozen_found = free.get(e) != nullptr;
    }
    // With b's Pos removed, only a matches free: c lacks Pos and d is Frozen. single therefore
    // returns a, whose x is 1.
    out.write().free_x = free.single().x;
}

class Queries : public ::testing::Test {
protected:
    Queries() {
        a = world.spawn_with(Pos{1});
        b = world.spawn_with(Pos{2}, Vel{10});
        c = world.spawn_with(Vel{20});
        d = world.spawn_with(Pos{4}, Vel{30}, Frozen{});
    }
    template <class... Ps>
    void run(void (*fn)(Ps...)) {
        // A system is built from the function pointer and run once. The command queue is passed
        // along but never applied in these tests.
        ecs::make_system(fn, world)->run(world, commands);
    }
    template <class... Args>
    std::vector<ecs::Entity> found_by() {
        // Each Args combination is its own Found type, so every call starts with a fresh, empty
        // list.
        world.init_resource<Found<Args...>>();
        run(&collect<Args...>);
        return world.resource<Found<Args...>>()->entities;
    }
    using Entities = std::vector<ecs::Entity>;

    ecs::World world;
    ecs::CommandQueue commands;
    ecs::Entity a, b, c, d;
};

TEST_F(Queries, ItemsAndFiltersSelectTheRightEntities) {
    EXPECT_EQ((found_by<const Pos>()), (Entities{a, b, d}));
    EXPECT_EQ((found_by<const Pos, const Vel>()), (Entities{b, d}));
    EXPECT_EQ((found_by<ecs::With<Vel>, ecs::Without<Frozen>>()), (Entities{b, c}));
    EXPECT_EQ((found_by<const Pos, ecs::Without<Vel>>()), (Entities{a}));
    EXPECT_EQ((found_by<ecs::With<Frozen>, const Pos>()), (Entities{d}));
}

TEST_F(Queries, WriteItemsChangeOnlyTheMatchedValues) {
    run(&move_all);
    EXPECT_EQ(world.get<Pos>(a)->x, 1);
    // b moves from 2 by 10 to 12. a has no Vel and d is Frozen, so both keep their x.
    EXPECT_EQ(world.get<Pos>(b)->x, 12);
    EXPECT_EQ(world.get<Pos>(d)->x, 4);
}

TEST_F(Queries, GetAndSingleRespectTheFilters) {
    world.remove<Pos>(b);
    world.init_resource<Lookups>();
    run(&look_up);
    EXPECT_FALSE(world.resource<Lookups>()->frozen_found);
    EXPECT_EQ(world.resource<Lookups>()->free_x, 1);
}

TEST_F(Queries, SingleAssertsWhenThereIsNotExactlyOneMatch) {
    world.init_resource<Lookups>();
    // With b still holding Pos, both a and b match free, so single aborts with this message.
    EXPECT_DEATH(run(&look_up), "several matches");
}

} // namespace
