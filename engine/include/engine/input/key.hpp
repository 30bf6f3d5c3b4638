#pragma once

#include <cstdint>

namespace engine::input {

// One line per run of consecutive usages.
// clang-format off
/// A key by its physical position, numbered as USB HID usages (the numbering of SDL
/// scancodes), so that R is the key at R's place whatever the keyboard layout says.
enum class Key : std::uint16_t {
    A = 4, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit1 = 30, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
    Enter = 40,
    Escape = 41,
    Backspace = 42,
    Tab = 43,
    Space = 44,
    Minus = 45,
    CapsLock = 57,
    KeypadMinus = 86,
    KeypadEnter = 88,
    Keypad1 = 89, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9, Keypad0,
    LeftShift = 225,
    RightShift = 229,
};
// clang-format on

/// Keys are numbered below this bound; sets of keys are bitsets of this size.
inline constexpr std::size_t KEY_COUNT = 512;

} // namespace engine::input
