/*
 * Keeps a sparse set: dense_ lists entities, with their added and changed ticks in parallel
 * vectors at the same positions. sparse_ maps an entity index to its dense position plus one, and
 * 0 means absent.
 */
#include <engine/ecs/storage.hpp>

namespace engine::ecs {

std::size_t SparseSet::push_entity(Entity e, Tick tick) {
    if (e.index >= sparse_.size()) {
        sparse_.resize(std::size_t{e.index} + 1, 0);
    }
    dense_.push_back(e);
    added_.push_back(tick);
    changed_.push_back(tick);
    last_modified_ = std::max(last_modified_, tick);
    const std::size_t pos = dense_.size() - 1;
    sparse_[e.index] = static_cast<std::uint32_t>(pos + 1);
    return pos;
}

bool SparseSet::remove(Entity e, Tick tick) {
    const std::size_t pos = index_of(e);
    if (pos == npos) {
        return false;
    }
    // Swap-remove: the last entry fills the hole. For example, removing position 1 of 3 moves
    // entry 2 to position 1, and its sparse slot becomes 2.
    const std::size_t last = dense_.size() - 1;
    if (pos != last) {
        const Entity moved = dense_[last];
        dense_[pos] = moved;
        added_[pos] = added_[last];
        changed_[pos] = changed_[last];
        sparse_[moved.index] = static_cast<std::uint32_t>(pos + 1);
    }
    swap_remove_value(pos);
    dense_.pop_back();
    added_.pop_back();
    changed_.pop_back();
    sparse_[e.index] = 0;
    last_modified_ = std::max(last_modified_, tick);
    return true;
}

} // namespace engine::ecs
