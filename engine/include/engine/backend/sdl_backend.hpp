#pragma once

#include <engine/backend/backend.hpp>

#include <tl/expected.hpp>

#include <memory>
#include <string>

namespace engine::backend {

/// How the window opens.
struct WindowSettings {
    std::string title;
    int width = 1280; // logical pixels
    int height = 720;
    bool resizable = true;
};

/// The platform of the program: one SDL window with its renderer (SDL's software renderer unless
/// `SDL_RENDER_DRIVER` names another). Frames start from the event queue: input, a window event
/// or a wake starts one at once, a frame asked for comes at its time, and an idle window sleeps.
/// Must be created, used and destroyed on the main thread.
class SdlBackend final : public Backend {
public:
    /// Opens the window (high-DPI aware) and its renderer; a readable error when SDL, the font
    /// or the window fails.
    [[nodiscard]] static tl::expected<std::unique_ptr<SdlBackend>, std::string>
    create(const WindowSettings& settings);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    /// Sleeps until the frame `wait` names is due or input arrives, then gathers every pending
    /// event. The time slept with no frame due is left out of the frame time.
    PlatformInput wait_for_frame(const FrameWait& wait) override;
    /// The window's size in logical pixels (SDL's window coordinates).
    [[nodiscard]] ui::Size window_size() const override;
    [[nodiscard]] ui::Size measure_text(std::string_view text, float font_size) override;
    /// Paints `list` at the drawable's pixel density and presents it.
    void draw(const DrawList& list) override;

private:
    struct State;
    // Only `create` makes one; the key keeps the constructor usable by make_unique.
    class Passkey {
        friend class SdlBackend;
        Passkey() = default;
    };

public:
    /// Use `create`.
    SdlBackend(Passkey, std::unique_ptr<State> state);

private:
    std::unique_ptr<State> state_;
};

} // namespace engine::backend
