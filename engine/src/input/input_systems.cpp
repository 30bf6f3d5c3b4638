#include "input/input_systems.hpp"

namespace engine::input::detail {

namespace {
bool same_pointer(const Pointer& a, const Pointer& b) {
    return a.position == b.position && a.left_held == b.left_held &&
           a.left_just_pressed == b.left_just_pressed &&
           a.left_just_released == b.left_just_released;
}
} // namespace

Pointer next_pointer(const Pointer& previous, const backend::PlatformInput& input,
                     PendingRelease& pending) {
    Pointer next = previous;
    next.left_just_pressed = false;
    next.left_just_released = false;
    if (input.pointer) {
        next.position = input.pointer;
    }
    if (pending.left) {
        pending.left = false;
        next.left_held = false;
        next.left_just_released = true;
    }
    if (input.left_down && input.left_up) {
        if (next.left_held) {
            // Held before: it came up and went down again; a new press has begun.
            next.left_just_released = true;
            next.left_just_pressed = true;
        } else {
            // A whole click inside one frame: show the press now and the release next frame,
            // or no button would ever see it pressed.
            next.left_held = true;
            next.left_just_pressed = true;
            pending.left = true;
        }
    } else if (input.left_down) {
        if (!next.left_held) {
            next.left_held = true;
            next.left_just_pressed = true;
        }
    } else if (input.left_up) {
        if (next.left_held) {
            next.left_held = false;
            next.left_just_released = true;
        }
    }
    return next;
}

void update_keyboard(ecs::ResMut<Keyboard> keyboard, ecs::Res<app::detail::FrameInput> frame) {
    const backend::PlatformInput& input = frame->input;
    if (!keyboard->any_just() && input.keys_down.empty() && input.keys_up.empty()) {
        return; // nothing to clear, nothing new: readers see no change
    }
    Keyboard& k = keyboard.write();
    k.clear_just();
    // Downs first: a key tapped within one frame is then both just pressed and just released.
    for (const Key key : input.keys_down) {
        k.press(key);
    }
    for (const Key key : input.keys_up) {
        k.release(key);
    }
}

void update_pointer(ecs::ResMut<Pointer> pointer, ecs::ResMut<PendingRelease> pending,
                    ecs::Res<app::detail::FrameInput> frame) {
    PendingRelease carried = *pending;
    const Pointer next = next_pointer(*pointer, frame->input, carried);
    if (carried.left != pending->left) {
        pending.write() = carried;
    }
    if (!same_pointer(next, *pointer)) {
        pointer.write() = next;
    }
}

} // namespace engine::input::detail
