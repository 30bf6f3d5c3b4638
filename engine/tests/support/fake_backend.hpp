#pragma once

#include <engine/backend/backend.hpp>

#include <cstddef>
#include <deque>
#include <string_view>
#include <vector>

namespace engine::test {

/// What a test scripts and observes of a `FakeBackend`; outlives the app that owns the backend.
struct FakeBackendScript {
    /// Input for the coming frames, one entry per frame; an empty queue gives an idle frame.
    std::deque<backend::PlatformInput> frames;
    ui::Size window{1280, 720};
    /// Every picture handed to `draw`, in order.
    std::vector<backend::DrawList> drawn;
    std::size_t frames_waited = 0;
    /// The wait the app asked for before each frame, in order.
    std::vector<backend::FrameWait> waits;
    std::size_t texts_measured = 0;
};

/// A test double for the frame loop: scripted input, a fixed text metric, recorded pictures.
class FakeBackend final : public backend::Backend {
public:
    static constexpr double frame_seconds = 1.0 / 60.0;

    explicit FakeBackend(FakeBackendScript& script) : script_(&script) {}

    backend::PlatformInput wait_for_frame(const backend::FrameWait& wait) override {
        ++script_->frames_waited;
        script_->waits.push_back(wait);
        if (script_->frames.empty()) {
            backend::PlatformInput idle;
            idle.delta_seconds = frame_seconds;
            return idle;
        }
        backend::PlatformInput input = std::move(script_->frames.front());
        script_->frames.pop_front();
        return input;
    }
    [[nodiscard]] ui::Size window_size() const override { return script_->window; }
    /// Every character is half the font size wide; a line is the font size high.
    [[nodiscard]] ui::Size measure_text(std::string_view text, float font_size) override {
        ++script_->texts_measured;
        return {0.5F * font_size * static_cast<float>(text.size()), font_size};
    }
    void draw(const backend::DrawList& list) override { script_->drawn.push_back(list); }

private:
    FakeBackendScript* script_;
};

} // namespace engine::test
