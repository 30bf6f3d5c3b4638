#pragma once

namespace engine::app {

/// Event: ends the app's loop after the frame in which it is sent.
struct AppExit {
    /// Zero for success.
    int status = 0;

    [[nodiscard]] static constexpr AppExit success() { return AppExit{0}; }
    [[nodiscard]] constexpr bool is_success() const { return status == 0; }
};

} // namespace engine::app
