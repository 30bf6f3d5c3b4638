#pragma once

#include <engine/backend/draw_list.hpp>
#include <engine/input/key.hpp>
#include <engine/ui/geometry.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace engine::backend {

/// How long the platform may wait before the next frame.
struct FrameWait {
    /// Seconds after the start of the frame just run at which the next one is due (0: at once,
    /// with whatever arrived meanwhile); none: only input, a window event or a wake starts it.
    std::optional<double> due_after;

    /// The next frame runs at once.
    [[nodiscard]] static FrameWait at_once() { return {0.0}; }
    /// The next frame runs `seconds` after the start of the previous one, or on input before.
    [[nodiscard]] static FrameWait until(double seconds) { return {seconds}; }
    /// The next frame waits for input, however long that takes.
    [[nodiscard]] static FrameWait for_input() { return {}; }
    friend bool operator==(const FrameWait&, const FrameWait&) = default;
};

/// What the platform reported since the previous frame.
struct PlatformInput {
    /// The frame time: seconds since the previous frame began, less any time spent waiting for
    /// input with no frame due (a fixed step on the headless backend).
    double delta_seconds = 0;
    /// Keys that went down (key repeat excluded) and came up, in the order they did.
    std::vector<input::Key> keys_down;
    std::vector<input::Key> keys_up;
    /// The pointer's latest position in logical pixels, when it moved.
    std::optional<ui::Vec2> pointer;
    bool left_down = false;
    bool left_up = false;
    /// The window asked to close (its close button, WM_DELETE_WINDOW).
    bool close_requested = false;
    /// The window was exposed or resized: the picture must be drawn again.
    bool redraw_requested = false;
    /// Another thread woke the loop (`engine::app::wake_main_loop`): it has news for the systems.
    bool woken = false;
};

/// The platform under the app: a real window or the headless test double.
class Backend {
public:
    virtual ~Backend() = default;

    /// Waits as `wait` allows, or until input, a window event or a wake arrives, and returns
    /// what happened since the previous call. Never spins.
    virtual PlatformInput wait_for_frame(const FrameWait& wait) = 0;
    /// The window's size in logical pixels.
    [[nodiscard]] virtual ui::Size window_size() const = 0;
    /// The size of a line of text in the default font, in logical pixels.
    [[nodiscard]] virtual ui::Size measure_text(std::string_view text, float font_size) = 0;
    /// Draws and presents one picture.
    virtual void draw(const DrawList& list) = 0;
};

} // namespace engine::backend
