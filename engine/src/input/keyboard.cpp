/*
 * Tracks keys in three bitsets. pressed_ and released_ are set only when held_ actually changes,
 * so a repeated press or release adds nothing. clear_just empties both before a frame's events are
 * applied.
 */
#include <engine/ecs/assert.hpp>
#include <engine/input/keyboard.hpp>

namespace engine::input {

std::size_t Keyboard::bit(Key key) {
    const auto value = static_cast<std::size_t>(key);
    ENGINE_ASSERT(value < KEY_COUNT, "key number out of range");
    return value;
}

void Keyboard::press(Key key) {
    const std::size_t b = bit(key);
    if (!held_.test(b)) {
        held_.set(b);
        pressed_.set(b);
    }
}

void Keyboard::release(Key key) {
    const std::size_t b = bit(key);
    if (held_.test(b)) {
        held_.reset(b);
        released_.set(b);
    }
}

void Keyboard::clear_just() {
    pressed_.reset();
    released_.reset();
}

} // namespace engine::input
