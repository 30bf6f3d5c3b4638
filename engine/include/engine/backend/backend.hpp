#pragma once

#include <engine/backend/draw_list.hpp>
#include <engine/input/key.hpp>
#include <engine/ui/geometry.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace engine::backend {

/// What the platform reported since the previous frame.
struct PlatformInput {
    /// Seconds since the previous frame (a fixed step on the headless backend).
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
};

/// The platform under the app: a real window or the headless test double.
class Backend {
public:
    virtual ~Backend() = default;

    /// Waits until the next frame is due (about 60 Hz, earlier when input arrives) and
    /// returns what happened since the previous call. Never spins.
    virtual PlatformInput wait_for_frame() = 0;
    /// The window's size in logical pixels.
    [[nodiscard]] virtual ui::Size window_size() const = 0;
    /// The size of a line of text in the default font, in logical pixels.
    [[nodiscard]] virtual ui::Size measure_text(std::string_view text, float font_size) = 0;
    /// Draws and presents one picture.
    virtual void draw(const DrawList& list) = 0;
};

} // namespace engine::backend
