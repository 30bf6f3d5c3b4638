#pragma once

#include <engine/ecs/assert.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/ecs/system.hpp>
#include <engine/ecs/type_info.hpp>
#include <engine/ecs/world.hpp>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace engine::ecs {

/// The events of one type, double-buffered: an event lives in the frame it was sent and the next,
/// so a reader that runs every frame sees it once whatever its place in the frame. Each event has
/// a sequence number; readers keep the number of the next event they have not seen.
template <class T>
class Events {
public:
    void send(T event) { current_.push_back(std::move(event)); }
    /// Drops the events of the frame before and starts a new frame's buffer.
    void update() {
        older_start_ = current_start_;
        current_start_ += current_.size();
        std::swap(older_, current_);
        current_.clear();
    }
    /// The sequence number the next event will get.
    [[nodiscard]] std::uint64_t next_id() const noexcept {
        return current_start_ + current_.size();
    }
    /// The events from sequence number `cursor` on, oldest first, as two runs.
    [[nodiscard]] std::pair<std::span<const T>, std::span<const T>>
    since(std::uint64_t cursor) const {
        return {tail(older_, older_start_, cursor), tail(current_, current_start_, cursor)};
    }

private:
    static std::span<const T> tail(const std::vector<T>& buffer, std::uint64_t start,
                                   std::uint64_t cursor) {
        const std::uint64_t skip = cursor > start ? cursor - start : 0;
        if (skip >= buffer.size()) {
            return {};
        }
        return std::span<const T>{buffer}.subspan(static_cast<std::size_t>(skip));
    }

    std::vector<T> older_;
    std::vector<T> current_;
    std::uint64_t older_start_ = 0;
    std::uint64_t current_start_ = 0;
};

/// The unread events a reader got: a range of `const T&`, oldest first.
template <class T>
class EventRange {
public:
    class Iterator {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;

        Iterator() = default;
        Iterator(const EventRange* range, std::size_t index) : range_(range), index_(index) {}
        [[nodiscard]] const T& operator*() const { return range_->at(index_); }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++index_;
            return old;
        }
        [[nodiscard]] bool operator==(const Iterator& other) const {
            return index_ == other.index_;
        }

    private:
        const EventRange* range_ = nullptr;
        std::size_t index_ = 0;
    };

    EventRange(std::span<const T> first, std::span<const T> second)
        : first_(first), second_(second) {}
    [[nodiscard]] Iterator begin() const { return Iterator{this, 0}; }
    [[nodiscard]] Iterator end() const { return Iterator{this, size()}; }
    [[nodiscard]] std::size_t size() const { return first_.size() + second_.size(); }
    [[nodiscard]] bool empty() const { return size() == 0; }

private:
    [[nodiscard]] const T& at(std::size_t i) const {
        return i < first_.size() ? first_[i] : second_[i - first_.size()];
    }

    std::span<const T> first_;
    std::span<const T> second_;
};

namespace detail {
template <class T>
Events<T>& registered_events(ResourceSlot<Events<T>>* slot) {
    ENGINE_ASSERT_ABOUT(slot->value.has_value(), "event type not registered (add_event)",
                        type_name<T>());
    return *slot->value;
}
} // namespace detail

/// System parameter: sends events of type `T`.
template <class T>
class EventWriter {
public:
    using ParamState = ResourceSlot<Events<T>>*;
    static ParamState init_state(World& world) { return &world.resource_slot<Events<T>>(); }
    static EventWriter fetch(ParamState& slot, const SystemRun&) {
        return EventWriter{detail::registered_events(slot)};
    }

    void send(T event) { events_->send(std::move(event)); }

private:
    explicit EventWriter(Events<T>& events) : events_(&events) {}
    Events<T>* events_;
};

/// System parameter: reads the events of type `T` that this system has not seen yet.
template <class T>
class EventReader {
public:
    struct ParamState {
        ResourceSlot<Events<T>>* slot;
        std::uint64_t cursor = 0;
    };
    static ParamState init_state(World& world) {
        return ParamState{&world.resource_slot<Events<T>>()};
    }
    static EventReader fetch(ParamState& state, const SystemRun&) {
        return EventReader{detail::registered_events(state.slot), state.cursor};
    }

    /// The unread events, oldest first; they count as read from now on.
    [[nodiscard]] EventRange<T> read() {
        const auto [older, current] = events_->since(*cursor_);
        *cursor_ = events_->next_id();
        return EventRange<T>{older, current};
    }
    /// Whether any event is unread.
    [[nodiscard]] bool is_empty() const {
        const auto [older, current] = events_->since(*cursor_);
        return older.empty() && current.empty();
    }

private:
    EventReader(Events<T>& events, std::uint64_t& cursor) : events_(&events), cursor_(&cursor) {}
    Events<T>* events_;
    std::uint64_t* cursor_;
};

} // namespace engine::ecs
