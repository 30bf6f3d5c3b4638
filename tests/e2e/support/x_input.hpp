#pragma once

#include "support/x_connection.hpp"

#include <tl/expected.hpp>

#include <string>
#include <string_view>

namespace e2e {

/// Moves the pointer to (`x`, `y`) inside `window`, unless it is already there, and clicks the
/// left button, through the X test extension as a real mouse would.
[[nodiscard]] tl::expected<void, std::string> click_in_window(const std::string& display,
                                                              WindowId window, int x, int y);

/// Gives `window` the keyboard focus and presses and releases `keys`, an xdotool key sequence
/// such as "r", "shift+a" or "BackSpace".
[[nodiscard]] tl::expected<void, std::string> press_keys(const std::string& display,
                                                         WindowId window, std::string_view keys);

/// Gives `window` the keyboard focus and holds `key` (an xdotool key name such as "shift")
/// down until `release_key`: a program that reads which keys are held at each frame sees it
/// held for as long as the test needs, however slow its frames.
[[nodiscard]] tl::expected<void, std::string> hold_key(const std::string& display, WindowId window,
                                                       std::string_view key);
/// Lets go of a key that `hold_key` holds.
[[nodiscard]] tl::expected<void, std::string> release_key(const std::string& display,
                                                          WindowId window, std::string_view key);

} // namespace e2e
