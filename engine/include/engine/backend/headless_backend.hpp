#pragma once

#include <engine/backend/backend.hpp>
#include <engine/backend/image.hpp>

#include <tl/expected.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace engine::backend {

/// Settings of the test double.
struct HeadlessOptions {
    ui::Size window_size{1280, 720};
    /// The `delta_seconds` of every frame.
    double fixed_step = 1.0 / 60.0;
};

/// The platform for tests: no window and no video device, input injected by the test, a
/// fixed time step, text measured with the real font so layout matches the screen, and the
/// last picture rendered offscreen only when the test asks for it.
class HeadlessBackend final : public Backend {
public:
    /// Loads the default font; fails with a readable message when it is missing.
    [[nodiscard]] static tl::expected<std::unique_ptr<HeadlessBackend>, std::string>
    create(HeadlessOptions options = {});
    ~HeadlessBackend() override;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    /// Returns the input injected since the previous call, at once, with the fixed step: the
    /// test decides when frames run, whatever `wait` says.
    PlatformInput wait_for_frame(const FrameWait& wait) override;
    [[nodiscard]] ui::Size window_size() const override;
    [[nodiscard]] ui::Size measure_text(std::string_view text, float font_size) override;
    /// Keeps the list and counts it; nothing is rendered until `render()`.
    void draw(const DrawList& list) override;

    // Input for the next frame, in the order the calls are made.
    /// Moves the pointer to `position` in logical pixels.
    void move_pointer(ui::Vec2 position);
    /// Presses the left button.
    void press_left();
    /// Releases the left button.
    void release_left();
    /// Presses `key`.
    void press_key(input::Key key);
    /// Releases `key`.
    void release_key(input::Key key);
    /// Asks the window to close.
    void request_close();
    /// Resizes the window; the picture must then be drawn again.
    void resize(ui::Size size);

    /// How many lists `draw()` has received.
    [[nodiscard]] std::size_t draw_count() const;
    /// The last list drawn, if any.
    [[nodiscard]] const std::optional<DrawList>& last_draw_list() const;
    /// Renders the last list drawn at the window's size; an error before the first draw. The
    /// renderer and its text textures are kept from one render to the next, as the window's.
    [[nodiscard]] tl::expected<Image, std::string> render();
    /// How many rendered texts the renderer keeps as textures.
    [[nodiscard]] std::size_t cached_text_count() const;
    /// How many pixels those textures hold together.
    [[nodiscard]] std::size_t cached_text_pixels() const;

private:
    struct State;
    // Only `create` makes one; the key keeps the constructor usable by make_unique.
    class Passkey {
        friend class HeadlessBackend;
        Passkey() = default;
    };

public:
    /// Use `create`.
    HeadlessBackend(Passkey, std::unique_ptr<State> state);

private:
    std::unique_ptr<State> state_;
};

} // namespace engine::backend
