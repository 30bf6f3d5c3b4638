#pragma once

#include <engine/ecs/assert.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/tick.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace engine::ecs {

class World;

/// The type-independent half of a component storage: which entities have the component, in a
/// dense array indexed through a sparse one, with the ticks at which each value was added and
/// last written.
class SparseSet {
public:
    static constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();
    /// Called after the component is added to an entity that did not have it.
    using InsertHook = void (*)(World&, Entity);

    SparseSet() = default;
    SparseSet(const SparseSet&) = delete;
    SparseSet& operator=(const SparseSet&) = delete;
    virtual ~SparseSet() = default;

    /// Whether `e` (this generation of its slot) has the component.
    [[nodiscard]] bool contains(Entity e) const noexcept { return index_of(e) != npos; }
    /// The position of `e`'s value in the dense arrays, or `npos`.
    [[nodiscard]] std::size_t index_of(Entity e) const noexcept {
        if (e.index >= sparse_.size()) {
            return npos;
        }
        const std::uint32_t slot = sparse_[e.index];
        if (slot == 0 || dense_[slot - 1] != e) {
            return npos;
        }
        return slot - 1;
    }
    [[nodiscard]] std::size_t size() const noexcept { return dense_.size(); }
    [[nodiscard]] bool empty() const noexcept { return dense_.empty(); }
    /// The entities that have the component, in storage order.
    [[nodiscard]] std::span<const Entity> entities() const noexcept { return dense_; }

    [[nodiscard]] Tick added_tick_at(std::size_t pos) const { return added_[pos]; }
    [[nodiscard]] Tick changed_tick_at(std::size_t pos) const { return changed_[pos]; }
    /// The latest tick at which a value was added, written or removed: one comparison tells
    /// whether anything in this storage moved since a given tick.
    [[nodiscard]] Tick last_modified() const noexcept { return last_modified_; }

    /// Records a write of the value at `pos`.
    void mark_changed_at(std::size_t pos, Tick tick) {
        changed_[pos] = tick;
        last_modified_ = std::max(last_modified_, tick);
    }
    /// Where a write handle records the storage-wide half of a write.
    [[nodiscard]] Tick* last_modified_slot() noexcept { return &last_modified_; }
    [[nodiscard]] Tick* changed_slot_at(std::size_t pos) { return &changed_[pos]; }

    /// Removes `e`'s value; does nothing when it has none.
    bool remove(Entity e, Tick tick);

    void add_insert_hook(InsertHook hook) { insert_hooks_.push_back(hook); }
    [[nodiscard]] std::span<const InsertHook> insert_hooks() const noexcept {
        return insert_hooks_;
    }

protected:
    /// Appends `e` to the dense arrays; the derived storage appends the value.
    std::size_t push_entity(Entity e, Tick tick);
    /// Moves the last value into `pos` and drops the last one.
    virtual void swap_remove_value(std::size_t pos) = 0;

private:
    std::vector<std::uint32_t> sparse_; // entity index -> dense position + 1, 0 when absent
    std::vector<Entity> dense_;
    std::vector<Tick> added_;
    std::vector<Tick> changed_;
    Tick last_modified_ = 0;
    std::vector<InsertHook> insert_hooks_;
};

/// The values of one component type, beside the bookkeeping of `SparseSet`.
template <class T>
class ComponentStorage final : public SparseSet {
public:
    /// Inserts or replaces `e`'s value; returns true when `e` did not have one.
    bool insert(Entity e, T value, Tick tick) {
        if (const std::size_t pos = index_of(e); pos != npos) {
            values_[pos] = std::move(value);
            mark_changed_at(pos, tick);
            return false;
        }
        values_.push_back(std::move(value));
        push_entity(e, tick);
        return true;
    }
    [[nodiscard]] const T* find(Entity e) const {
        const std::size_t pos = index_of(e);
        return pos == npos ? nullptr : &values_[pos];
    }
    [[nodiscard]] T* find(Entity e) {
        const std::size_t pos = index_of(e);
        return pos == npos ? nullptr : &values_[pos];
    }
    [[nodiscard]] const T& value_at(std::size_t pos) const { return values_[pos]; }
    [[nodiscard]] T& value_at(std::size_t pos) { return values_[pos]; }

private:
    void swap_remove_value(std::size_t pos) override {
        if (pos + 1 != values_.size()) {
            values_[pos] = std::move(values_.back());
        }
        values_.pop_back();
    }

    std::vector<T> values_;
};

} // namespace engine::ecs
