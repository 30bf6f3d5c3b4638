#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

namespace engine::backend {

/// A map whose entries are dropped once they have gone unused for `max_idle_frames`
/// frames, so that a cache of per-frame work stays as large as what recent frames used.
template <typename Key, typename Value, typename Hash = std::hash<Key>>
class ExpiringCache {
public:
    explicit ExpiringCache(std::uint64_t max_idle_frames) : max_idle_frames_(max_idle_frames) {
        assert(max_idle_frames > 0 && "entries must live at least one frame");
    }

    /// The entry for `key`, made by `make()` when absent; either way marked used this frame.
    template <typename Make>
    Value& get_or_make(const Key& key, Make&& make) {
        auto found = entries_.find(key);
        if (found == entries_.end()) {
            found = entries_.emplace(key, Entry{std::forward<Make>(make)(), frame_}).first;
        }
        found->second.last_used = frame_;
        return found->second.value;
    }

    /// Ends a frame: drops what the last `max_idle_frames` frames did not use.
    void end_frame() {
        ++frame_;
        std::erase_if(entries_, [this](const auto& entry) {
            return frame_ - entry.second.last_used > max_idle_frames_;
        });
    }

    /// Drops every entry (their resources died with the device that held them).
    void clear() { entries_.clear(); }

    [[nodiscard]] std::size_t size() const { return entries_.size(); }

    /// Calls `visit` with each value held.
    template <typename Visit>
    void for_each(Visit&& visit) const {
        for (const auto& entry : entries_) {
            visit(entry.second.value);
        }
    }

private:
    struct Entry {
        Value value;
        std::uint64_t last_used = 0;
    };

    std::uint64_t max_idle_frames_;
    std::uint64_t frame_ = 0;
    std::unordered_map<Key, Entry, Hash> entries_;
};

} // namespace engine::backend
