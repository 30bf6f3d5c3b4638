#pragma once

#include <engine/ecs/assert.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/ecs/storage.hpp>
#include <engine/ecs/tick.hpp>
#include <engine/ecs/type_info.hpp>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine::ecs {

/// Entities with their components, and resources: everything the systems share.
///
/// Every write made through the world's own functions happens at a fresh tick, so systems see it
/// as a change at their next run. Systems themselves write through their parameters instead.
class World {
public:
    World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() = default;

    // ---- entities

    /// A new entity without components.
    Entity spawn();
    /// A new entity with the given components, inserted in order.
    template <class... Cs>
    Entity spawn_with(Cs... components) {
        const Entity e = spawn();
        (insert(e, std::move(components)), ...);
        return e;
    }
    /// Whether `e` names an entity that exists (spawned and not despawned since).
    [[nodiscard]] bool is_alive(Entity e) const noexcept {
        return e.index < slots_.size() && slots_[e.index].alive &&
               slots_[e.index].generation == e.generation;
    }
    /// A number that grows with every spawn: the order in which entities were made.
    [[nodiscard]] std::uint64_t spawn_serial(Entity e) const {
        ENGINE_ASSERT(is_alive(e), "spawn_serial of a dead entity");
        return slots_[e.index].serial;
    }
    /// How many entities exist.
    [[nodiscard]] std::size_t entity_count() const noexcept { return alive_count_; }
    /// Despawns `e` alone: its components go, its children stay without a parent.
    void despawn(Entity e);
    /// Despawns `e`, all its descendants and every component of each.
    void despawn_recursive(Entity e);

    // ---- components

    /// Inserts or replaces `e`'s `T`.
    template <class T>
    void insert(Entity e, T value) {
        ENGINE_ASSERT_ABOUT(is_alive(e), "insert into a dead entity", type_name<T>());
        const Tick tick = increment_change_tick();
        ComponentStorage<T>& s = storage<T>();
        if (s.insert(e, std::move(value), tick)) {
            for (const SparseSet::InsertHook hook : s.insert_hooks()) {
                hook(*this, e);
            }
        }
    }
    /// Removes `e`'s `T`; returns whether it had one.
    template <class T>
    bool remove(Entity e) {
        ComponentStorage<T>* s = find_storage<T>();
        return s != nullptr && s->remove(e, increment_change_tick());
    }
    template <class T>
    [[nodiscard]] bool has(Entity e) const {
        const ComponentStorage<T>* s = find_storage<T>();
        return s != nullptr && s->contains(e);
    }
    /// `e`'s `T` for reading, or null.
    template <class T>
    [[nodiscard]] const T* get(Entity e) const {
        const ComponentStorage<T>* s = find_storage<T>();
        return s == nullptr ? nullptr : s->find(e);
    }
    /// `e`'s `T` for writing, or null; counts as a write.
    template <class T>
    [[nodiscard]] T* get_mut(Entity e) {
        ComponentStorage<T>* s = find_storage<T>();
        if (s == nullptr) {
            return nullptr;
        }
        const std::size_t pos = s->index_of(e);
        if (pos == SparseSet::npos) {
            return nullptr;
        }
        s->mark_changed_at(pos, increment_change_tick());
        return &s->value_at(pos);
    }
    /// The storage of `T`, made empty on first use; it lives as long as the world.
    template <class T>
    ComponentStorage<T>& storage() {
        auto [it, inserted] = storages_.try_emplace(type_key<T>());
        if (inserted) {
            it->second = std::make_unique<ComponentStorage<T>>();
            all_storages_.push_back(it->second.get());
        }
        return static_cast<ComponentStorage<T>&>(*it->second);
    }
    template <class T>
    [[nodiscard]] ComponentStorage<T>* find_storage() {
        const auto it = storages_.find(type_key<T>());
        return it == storages_.end() ? nullptr
                                     : static_cast<ComponentStorage<T>*>(it->second.get());
    }
    template <class T>
    [[nodiscard]] const ComponentStorage<T>* find_storage() const {
        const auto it = storages_.find(type_key<T>());
        return it == storages_.end() ? nullptr
                                     : static_cast<const ComponentStorage<T>*>(it->second.get());
    }
    /// From now on, inserting `T` into an entity without `R` also inserts `R{}`.
    template <class T, class R>
    void add_required_component() {
        storage<T>().add_insert_hook([](World& world, Entity e) {
            if (!world.has<R>(e)) {
                world.insert(e, R{});
            }
        });
    }

    // ---- hierarchy

    /// Appends `child` to `parent`'s children, taking it from its previous parent.
    void add_child(Entity parent, Entity child);
    /// The parent of `e`, if it has one.
    [[nodiscard]] const Entity* parent_of(Entity e) const {
        const Parent* p = get<Parent>(e);
        return p == nullptr ? nullptr : &p->entity;
    }

    // ---- resources

    /// Inserts or replaces the resource of type `T`.
    template <class T>
    void insert_resource(T value) {
        ResourceSlot<T>& slot = resource_slot<T>();
        const Tick tick = increment_change_tick();
        if (!slot.value) {
            slot.added = tick;
        }
        slot.value.emplace(std::move(value));
        slot.changed = tick;
    }
    /// Inserts `T{}` unless a `T` is already there.
    template <class T>
    void init_resource() {
        if (!contains_resource<T>()) {
            insert_resource(T{});
        }
    }
    /// Removes the resource of type `T`; does nothing when there is none.
    template <class T>
    void remove_resource() {
        if (ResourceSlot<T>* slot = find_slot<T>(); slot != nullptr) {
            slot->value.reset();
        }
    }
    template <class T>
    [[nodiscard]] bool contains_resource() const {
        const ResourceSlot<T>* slot = find_slot<T>();
        return slot != nullptr && slot->value.has_value();
    }
    /// The resource for reading, or null.
    template <class T>
    [[nodiscard]] const T* resource() const {
        const ResourceSlot<T>* slot = find_slot<T>();
        return slot == nullptr || !slot->value ? nullptr : &*slot->value;
    }
    /// The resource for writing, or null; counts as a write.
    template <class T>
    [[nodiscard]] T* resource_mut() {
        ResourceSlot<T>* slot = find_slot<T>();
        if (slot == nullptr || !slot->value) {
            return nullptr;
        }
        slot->changed = increment_change_tick();
        return &*slot->value;
    }
    /// The slot of `T`, made empty on first use; it lives as long as the world.
    template <class T>
    ResourceSlot<T>& resource_slot() {
        auto [it, inserted] = resources_.try_emplace(type_key<T>());
        if (inserted) {
            it->second = std::make_unique<ResourceSlot<T>>();
        }
        return static_cast<ResourceSlot<T>&>(*it->second);
    }

    // ---- ticks

    /// The latest tick handed out.
    [[nodiscard]] Tick change_tick() const noexcept { return change_tick_; }
    /// Hands out a new tick, later than every tick before it.
    Tick increment_change_tick() noexcept { return ++change_tick_; }

private:
    struct Slot {
        std::uint32_t generation = 0;
        bool alive = false;
        std::uint64_t serial = 0;
    };

    template <class T>
    [[nodiscard]] ResourceSlot<T>* find_slot() const {
        const auto it = resources_.find(type_key<T>());
        return it == resources_.end() ? nullptr : static_cast<ResourceSlot<T>*>(it->second.get());
    }
    void detach_from_parent(Entity child);
    void free_entity(Entity e, Tick tick);

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_slots_;
    std::size_t alive_count_ = 0;
    std::uint64_t next_serial_ = 0;
    // Starts above zero so that a system's first run (last run 0) sees everything.
    Tick change_tick_ = 1;
    std::unordered_map<TypeKey, std::unique_ptr<SparseSet>> storages_;
    std::vector<SparseSet*> all_storages_;
    std::unordered_map<TypeKey, std::unique_ptr<ResourceSlotBase>> resources_;
};

} // namespace engine::ecs
