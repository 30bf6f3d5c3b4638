/*
 * Tests entity lifetime and the parent-child hierarchy in World. The fixture builds root with
 * children a and b, gives a the children a1 and a2, and adds an unattached camera. The hierarchy
 * tests cover the order of Children, recursive despawn of a subtree and its detachment from its
 * parent, and reparenting. Standalone tests cover stale handles after slot reuse, component
 * removal from the middle of storage, required components, and rejection of a cycle.
 */
#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/world.hpp>

#include <gtest/gtest.h>

namespace ecs = engine::ecs;

namespace {

struct Camera {};
struct Label {
    int id = 0;
};

class WorldHierarchy : public ::testing::Test {
protected:
    /// root -> (a -> (a1, a2), b); plus an unrelated camera.
    WorldHierarchy() {
        // The camera is never attached, so it shows that a recursive despawn stays inside the
        // subtree.
        camera = world.spawn_with(Camera{});
        root = world.spawn_with(Label{0});
        a = world.spawn_with(Label{1});
        b = world.spawn_with(Label{2});
        a1 = world.spawn_with(Label{3});
        a2 = world.spawn_with(Label{4});
        world.add_child(root, a);
        world.add_child(root, b);
        world.add_child(a, a1);
        world.add_child(a, a2);
    }

    ecs::World world;
    ecs::Entity camera, root, a, b, a1, a2;
};

TEST_F(WorldHierarchy, ChildrenKeepTheOrderTheyWereAdded) {
    ASSERT_NE(world.get<ecs::Children>(root), nullptr);
    EXPECT_EQ(world.get<ecs::Children>(root)->entities, (std::vector{a, b}));
    EXPECT_EQ(world.get<ecs::Children>(a)->entities, (std::vector{a1, a2}));
    EXPECT_EQ(world.get<ecs::Parent>(a2)->entity, a);
}

TEST_F(WorldHierarchy, DespawnRecursiveRemovesTheSubtreeAndKeepsTheRest) {
    world.despawn_recursive(root);

    for (const ecs::Entity e : {root, a, b, a1, a2}) {
        EXPECT_FALSE(world.is_alive(e));
    }
    EXPECT_TRUE(world.is_alive(camera));
    // Only the camera survives. Every Label, Parent and Children value belonged to the despawned
    // subtree, so those storages must be empty.
    EXPECT_EQ(world.entity_count(), 1U);
    EXPECT_EQ(world.storage<Label>().size(), 0U);
    EXPECT_EQ(world.storage<ecs::Parent>().size(), 0U);
    EXPECT_EQ(world.storage<ecs::Children>().size(), 0U);
    EXPECT_TRUE(world.has<Camera>(camera));
}

TEST_F(WorldHierarchy, DespawnRecursiveOfAChildDetachesItFromItsParent) {
    world.despawn_recursive(a);

    // Despawning a also removes it from root's Children list, leaving only b.
    EXPECT_EQ(world.get<ecs::Children>(root)->entities, (std::vector{b}));
    EXPECT_FALSE(world.is_alive(a1));
    EXPECT_TRUE(world.is_alive(b));
}

TEST_F(WorldHierarchy, AddChildMovesAnEntityFromItsPreviousParent) {
    // a1 was a's child. Adding it to b must also take it out of a's list and repoint its Parent.
    world.add_child(b, a1);

    EXPECT_EQ(world.get<ecs::Children>(a)->entities, (std::vector{a2}));
    EXPECT_EQ(world.get<ecs::Children>(b)->entities, (std::vector{a1}));
    EXPECT_EQ(world.get<ecs::Parent>(a1)->entity, b);
}

TEST(World, AStaleHandleDoesNotNameTheEntityThatReusesItsSlot) {
    ecs::World world;
    const ecs::Entity old = world.spawn_with(Label{1});
    world.despawn(old);
    const ecs::Entity reused = world.spawn_with(Label{2});

    // The test relies on the slot being reused. If it is, the two handles must differ in something
    // besides index, because old is reported dead while reused is alive.
    ASSERT_EQ(reused.index, old.index);
    EXPECT_FALSE(world.is_alive(old));
    EXPECT_EQ(world.get<Label>(old), nullptr);
    EXPECT_EQ(world.get<Label>(reused)->id, 2);
}

TEST(World, RemovingFromTheMiddleKeepsEveryOtherValueWithItsEntity) {
    ecs::World world;
    std::vector<ecs::Entity> entities;
    for (int i = 0; i < 5; ++i) {
        entities.push_back(world.spawn_with(Label{i}));
    }
    // Removing a Label from entity 1 and despawning entity 3 each take a value out of the middle
    // of the storage. Whatever the storage does to fill the gaps, entities 0, 2 and 4 must still
    // find their own ids.
    world.remove<Label>(entities[1]);
    world.despawn(entities[3]);

    for (const int i : {0, 2, 4}) {
        SCOPED_TRACE(i);
        ASSERT_NE(world.get<Label>(entities[static_cast<std::size_t>(i)]), nullptr);
        EXPECT_EQ(world.get<Label>(entities[static_cast<std::size_t>(i)])->id, i);
    }
    EXPECT_FALSE(world.has<Label>(entities[1]));
}

TEST(World, RequiredComponentIsAddedOnlyWhenMissing) {
    struct Tag {};
    ecs::World world;
    // Tag requires Label. Spawning with Tag alone adds a default Label with id 0, while a Label
    // supplied in the same spawn keeps its 7 even though Tag follows it.
    world.add_required_component<Tag, Label>();
    const ecs::Entity plain = world.spawn_with(Tag{});
    const ecs::Entity labelled = world.spawn_with(Label{7}, Tag{});

    EXPECT_EQ(world.get<Label>(plain)->id, 0);
    EXPECT_EQ(world.get<Label>(labelled)->id, 7);
}

TEST(WorldDeath, AddChildRefusesACycle) {
    ecs::World world;
    const ecs::Entity top = world.spawn();
    const ecs::Entity below = world.spawn();
    world.add_child(top, below);
    // below is already top's child, so making top a child of below would form a cycle, and
    // add_child aborts.
    EXPECT_DEATH(world.add_child(below, top), "own ancestor");
}

} // namespace
