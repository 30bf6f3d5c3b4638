/*
 * Tests the Keyboard and Pointer resources, which the app updates from the PlatformInput given to
 * each frame step. The helpers build one frame's input from lists of pressed and released keys or
 * from left-button flags. Calling step() with no input is a frame without events. The tests pin
 * down the just-pressed, held and just-released states across frames, and show that a one-frame
 * key tap and a one-frame click are reported differently.
 */
#include "../support/app_harness.hpp"

#include <engine/input/keyboard.hpp>
#include <engine/input/pointer.hpp>

#include <gtest/gtest.h>

namespace backend = engine::backend;
namespace input = engine::input;

namespace {

using input::Key;

class Input : public engine::test::AppHarness {
protected:
    // Both accessors dereference the resource without a check, so they assume the app registered
    // it.
    const input::Keyboard& keyboard() { return *app.world().resource<input::Keyboard>(); }
    const input::Pointer& pointer() { return *app.world().resource<input::Pointer>(); }
    // down and up are the keys pressed and released during this single frame, and a key may appear
    // in both.
    static backend::PlatformInput keys(std::vector<Key> down, std::vector<Key> up) {
        backend::PlatformInput in;
        in.keys_down = std::move(down);
        in.keys_up = std::move(up);
        return in;
    }
    static backend::PlatformInput left(bool down, bool up) {
        backend::PlatformInput in;
        in.left_down = down;
        in.left_up = up;
        return in;
    }
};

TEST_F(Input, KeyIsJustPressedInItsFirstFrameOnlyAndHeldUntilReleased) {
    step(keys({Key::R}, {}));
    EXPECT_TRUE(keyboard().just_pressed(Key::R));
    EXPECT_TRUE(keyboard().held(Key::R));
    EXPECT_FALSE(keyboard().just_pressed(Key::A));

    step();
    EXPECT_FALSE(keyboard().just_pressed(Key::R));
    EXPECT_TRUE(keyboard().held(Key::R));

    step(keys({}, {Key::R}));
    EXPECT_TRUE(keyboard().just_released(Key::R));
    EXPECT_FALSE(keyboard().held(Key::R));

    step();
    EXPECT_FALSE(keyboard().just_released(Key::R));
}

TEST_F(Input, KeyTappedWithinOneFrameIsJustPressedAndNotHeld) {
    // Pressed and released in the same frame: both edge flags are set and the key is not held, and
    // the edges clear on the next empty frame.
    step(keys({Key::A}, {Key::A}));
    EXPECT_TRUE(keyboard().just_pressed(Key::A));
    EXPECT_TRUE(keyboard().just_released(Key::A));
    EXPECT_FALSE(keyboard().held(Key::A));

    step();
    EXPECT_FALSE(keyboard().just_pressed(Key::A));
}

TEST_F(Input, ClickWithinOneFrameShowsThePressNowAndTheReleaseNextFrame) {
    // Unlike keys, a click within one frame counts as held for that frame, and its release is
    // reported only in the following frame.
    step(left(true, true));
    EXPECT_TRUE(pointer().left_just_pressed);
    EXPECT_TRUE(pointer().left_held);
    EXPECT_FALSE(pointer().left_just_released);

    step();
    EXPECT_FALSE(pointer().left_just_pressed);
    EXPECT_FALSE(pointer().left_held);
    EXPECT_TRUE(pointer().left_just_released);

    step();
    EXPECT_FALSE(pointer().left_just_released);
}

TEST_F(Input, PointerKeepsItsLastPositionWhenItDoesNotMove) {
    backend::PlatformInput moved;
    moved.pointer = engine::ui::Vec2{12, 34};
    step(moved);
    // This frame sets no pointer value, and the previous position must persist rather than be
    // cleared.
    step();
    ASSERT_TRUE(pointer().position.has_value());
    EXPECT_EQ(*pointer().position, (engine::ui::Vec2{12, 34}));
}

} // namespace
