/*
 * Manages entity slots and the Parent/Children hierarchy on top of the component storages. spawn
 * reuses a freed index or appends a slot. free_entity strips the entity from every storage, bumps
 * the slot's generation and recycles the index. despawn and despawn_recursive first unlink the
 * entity from its parent. despawn then orphans the children, while despawn_recursive frees the
 * whole subtree under one change tick. add_child keeps both sides of a link in step and refuses
 * cycles.
 */
#include <engine/ecs/world.hpp>

#include <algorithm>

namespace engine::ecs {

Entity World::spawn() {
    std::uint32_t index = 0;
    if (!free_slots_.empty()) {
        index = free_slots_.back();
        free_slots_.pop_back();
    } else {
        ENGINE_ASSERT(slots_.size() < std::numeric_limits<std::uint32_t>::max(),
                      "too many entities");
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.alive = true;
    // A fresh serial is taken even when the index is reused.
    slot.serial = next_serial_++;
    ++alive_count_;
    return Entity{index, slot.generation};
}

void World::despawn(Entity e) {
    if (!is_alive(e)) {
        return;
    }
    detach_from_parent(e);
    // The children stay alive but lose their Parent component.
    if (const Children* children = get<Children>(e); children != nullptr) {
        const Tick tick = increment_change_tick();
        ComponentStorage<Parent>& parents = storage<Parent>();
        for (const Entity child : children->entities) {
            parents.remove(child, tick);
        }
    }
    free_entity(e, increment_change_tick());
}

void World::despawn_recursive(Entity e) {
    if (!is_alive(e)) {
        return;
    }
    detach_from_parent(e);
    // Collect first: freeing an entity drops its Children, which the walk still needs.
    std::vector<Entity> doomed{e};
    // By index, because the list grows while it is walked and iterators would be invalidated.
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        if (const Children* children = get<Children>(doomed[i]); children != nullptr) {
            doomed.insert(doomed.end(), children->entities.begin(), children->entities.end());
        }
    }
    const Tick tick = increment_change_tick();
    for (const Entity d : doomed) {
        if (is_alive(d)) {
            free_entity(d, tick);
        }
    }
}

void World::add_child(Entity parent, Entity child) {
    ENGINE_ASSERT(is_alive(parent) && is_alive(child), "add_child with a dead entity");
    // A cycle would make despawning with descendants walk for ever.
    for (const Entity* up = &parent; up != nullptr; up = parent_of(*up)) {
        ENGINE_ASSERT(*up != child, "add_child would make an entity its own ancestor");
    }
    // Already this parent's child: return early so it is not appended to Children a second time.
    if (const Entity* current = parent_of(child); current != nullptr && *current == parent) {
        return;
    }
    detach_from_parent(child);
    insert(child, Parent{parent});
    if (Children* children = get_mut<Children>(parent); children != nullptr) {
        children->entities.push_back(child);
    } else {
        insert(parent, Children{{child}});
    }
}

void World::detach_from_parent(Entity child) {
    const Parent* parent = get<Parent>(child);
    if (parent == nullptr) {
        return;
    }
    const Entity p = parent->entity;
    remove<Parent>(child);
    if (Children* children = get_mut<Children>(p); children != nullptr) {
        std::erase(children->entities, child);
    }
}

void World::free_entity(Entity e, Tick tick) {
    for (SparseSet* s : all_storages_) {
        s->remove(e, tick);
    }
    Slot& slot = slots_[e.index];
    slot.alive = false;
    // The next spawn of this index hands out the incremented generation, so it differs from e's.
    ++slot.generation;
    --alive_count_;
    free_slots_.push_back(e.index);
}

} // namespace engine::ecs
