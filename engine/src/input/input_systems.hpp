#pragma once

#include "app/frame_input.hpp"

#include <engine/backend/backend.hpp>
#include <engine/ecs/res.hpp>
#include <engine/input/keyboard.hpp>
#include <engine/input/pointer.hpp>

namespace engine::input::detail {

/// Resource: a release that arrived in the same frame as its press, held back one frame so that
/// the press is seen.
struct PendingRelease {
    bool left = false;
};

/// The pointer after one frame's input; `pending` carries a held-back release between frames.
[[nodiscard]] Pointer next_pointer(const Pointer& previous, const backend::PlatformInput& input,
                                   PendingRelease& pending);

/// Input step: the keyboard from the frame's key events (downs, then ups).
void update_keyboard(ecs::ResMut<Keyboard> keyboard, ecs::Res<app::detail::FrameInput> frame);
/// Input step: the pointer from the frame's pointer events; written only when it changes.
void update_pointer(ecs::ResMut<Pointer> pointer, ecs::ResMut<PendingRelease> pending,
                    ecs::Res<app::detail::FrameInput> frame);

} // namespace engine::input::detail
