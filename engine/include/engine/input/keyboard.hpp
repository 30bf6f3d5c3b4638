#pragma once

#include <engine/input/key.hpp>

#include <bitset>
#include <cstddef>

namespace engine::input {

/// The keyboard by physical key: the keys held, and those that went down or up in this frame.
class Keyboard {
public:
    /// Whether `key` is down.
    [[nodiscard]] bool held(Key key) const { return held_.test(bit(key)); }
    /// Whether `key` went down in this frame.
    [[nodiscard]] bool just_pressed(Key key) const { return pressed_.test(bit(key)); }
    /// Whether `key` came up in this frame.
    [[nodiscard]] bool just_released(Key key) const { return released_.test(bit(key)); }

    /// Records that `key` went down; a key already held is not pressed again.
    void press(Key key);
    /// Records that `key` came up; a key not held is ignored.
    void release(Key key);
    /// Starts a new frame: nothing has just gone down or up.
    void clear_just();
    /// Whether any key went down or up in this frame.
    [[nodiscard]] bool any_just() const { return pressed_.any() || released_.any(); }

private:
    [[nodiscard]] static std::size_t bit(Key key);

    std::bitset<KEY_COUNT> held_;
    std::bitset<KEY_COUNT> pressed_;
    std::bitset<KEY_COUNT> released_;
};

} // namespace engine::input
