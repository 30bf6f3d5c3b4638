#pragma once

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

namespace client::net {

/// A send whose receiving end is gone; the value is dropped.
struct SendError {
    /// What the log shows for it.
    static constexpr std::string_view TEXT = "sending on a disconnected channel";
};

/// Why a receive without waiting gave nothing.
enum class ReceiveError : std::uint8_t {
    Empty,        ///< nothing waits now; more may come
    Disconnected, ///< nothing waits and the sending end is gone: nothing more will come
};

namespace detail {

template <class T>
struct ChannelCore {
    std::mutex mutex;
    std::deque<T> queue;
    bool sender_alive = true;
    bool receiver_alive = true;
    // Each side's wake-up, run under the lock so that clearing it under the lock guarantees that
    // it never runs again: the receiver's after each send and when the sender goes, the
    // sender's after each take and when the receiver goes.
    std::function<void()> receiver_waker;
    std::function<void()> sender_waker;

    static void wake(const std::function<void()>& waker) {
        if (waker) {
            waker();
        }
    }
};

} // namespace detail

template <class T>
class Receiver;

/// The one sending end of an unbounded first-in first-out channel between two threads. Sending
/// never waits; dropping the end tells the receiver that nothing more will come. A sender that
/// must not run ahead of its receiver watches `waiting` and learns of room through its waker.
template <class T>
class Sender {
public:
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
        if (this != &other) {
            close();
            core_ = std::move(other.core_);
        }
        return *this;
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { close(); }

    /// Puts `value` at the back of the channel and wakes the receiver; refuses, dropping the
    /// value, once the receiving end is gone. Gives how many values wait, this one included.
    tl::expected<std::size_t, SendError> send(T value) const {
        const std::lock_guard lock(core_->mutex);
        if (!core_->receiver_alive) {
            return tl::make_unexpected(SendError{});
        }
        core_->queue.push_back(std::move(value));
        core_->wake(core_->receiver_waker);
        return core_->queue.size();
    }

    /// How many values wait for the receiver now.
    [[nodiscard]] std::size_t waiting() const {
        const std::lock_guard lock(core_->mutex);
        return core_->queue.size();
    }

    /// Replaces the wake-up run after each take that took something and when the receiver
    /// goes; an empty one stops the calls. Once this returns, the old wake-up never runs again.
    void set_waker(std::function<void()> waker) const {
        const std::lock_guard lock(core_->mutex);
        core_->sender_waker = std::move(waker);
    }

    /// Whether the receiving end is still there (it may go at any moment after).
    [[nodiscard]] bool is_connected() const {
        const std::lock_guard lock(core_->mutex);
        return core_->receiver_alive;
    }

private:
    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel(std::function<void()> waker);
    explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}

    void close() {
        if (!core_) {
            return; // moved from
        }
        const std::lock_guard lock(core_->mutex);
        core_->sender_alive = false;
        core_->sender_waker = nullptr;
        core_->wake(core_->receiver_waker);
    }

    std::shared_ptr<detail::ChannelCore<T>> core_;
};

/// The one receiving end of the channel. Receiving never waits; the receiving side learns of
/// new values through the waker.
template <class T>
class Receiver {
public:
    /// What one take gave, in order.
    struct Batch {
        std::deque<T> values;
        /// How many values still wait after the take.
        std::size_t left = 0;
        /// Nothing waits and the sender is gone: nothing more will come.
        bool disconnected = false;
    };

    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            close();
            core_ = std::move(other.core_);
        }
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { close(); }

    /// The value at the front, or why there is none; wakes the sender when it took one.
    tl::expected<T, ReceiveError> try_receive() const {
        const std::lock_guard lock(core_->mutex);
        if (core_->queue.empty()) {
            return tl::make_unexpected(core_->sender_alive ? ReceiveError::Empty
                                                           : ReceiveError::Disconnected);
        }
        T value = std::move(core_->queue.front());
        core_->queue.pop_front();
        core_->wake(core_->sender_waker);
        return value;
    }

    /// Everything waiting now, taken at once: values sent meanwhile wait for the next call.
    [[nodiscard]] Batch take_all() const { return take(std::numeric_limits<std::size_t>::max()); }

    /// The first `most` values waiting now, or all of them when fewer wait; wakes the sender
    /// when it took any.
    [[nodiscard]] Batch take(std::size_t most) const {
        const std::lock_guard lock(core_->mutex);
        Batch batch;
        if (most >= core_->queue.size()) {
            batch.values.swap(core_->queue);
        } else {
            const auto end = core_->queue.begin() + static_cast<std::ptrdiff_t>(most);
            batch.values.assign(std::make_move_iterator(core_->queue.begin()),
                                std::make_move_iterator(end));
            core_->queue.erase(core_->queue.begin(), end);
        }
        batch.left = core_->queue.size();
        batch.disconnected = batch.left == 0 && !core_->sender_alive;
        if (!batch.values.empty()) {
            core_->wake(core_->sender_waker);
        }
        return batch;
    }

    /// Replaces the wake-up run after each send and when the sender goes; an empty one stops
    /// the calls. Once this returns, the old wake-up is never run again.
    void set_waker(std::function<void()> waker) const {
        const std::lock_guard lock(core_->mutex);
        core_->receiver_waker = std::move(waker);
    }

private:
    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel(std::function<void()> waker);
    explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}

    void close() {
        if (!core_) {
            return; // moved from
        }
        const std::lock_guard lock(core_->mutex);
        core_->receiver_alive = false;
        core_->receiver_waker = nullptr;
        // Values nobody will read go now, not when the sender goes.
        core_->queue.clear();
        core_->wake(core_->sender_waker);
    }

    std::shared_ptr<detail::ChannelCore<T>> core_;
};

/// A new channel; `waker` (the receiver's) runs on the sending thread after each send and when
/// the sender goes.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::function<void()> waker = {}) {
    auto core = std::make_shared<detail::ChannelCore<T>>();
    core->receiver_waker = std::move(waker);
    return {Sender<T>(core), Receiver<T>(core)};
}

} // namespace client::net
