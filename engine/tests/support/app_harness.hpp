#pragma once

#include "fake_backend.hpp"

#include <engine/app/app.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace engine::test {

/// Fixture: an app over a `FakeBackend`, with helpers to script the next frame.
class AppHarness : public ::testing::Test {
protected:
    AppHarness() : app(std::make_unique<FakeBackend>(script)) {}

    /// Queues `input` for the next frame (delta 1/60 s unless set) and runs it.
    void step(backend::PlatformInput input = {}) {
        if (input.delta_seconds == 0) {
            input.delta_seconds = FakeBackend::frame_seconds;
        }
        script.frames.push_back(std::move(input));
        app.update();
    }
    void step_frames(int n) {
        for (int i = 0; i < n; ++i) {
            step();
        }
    }

    FakeBackendScript script;
    app::App app;
};

} // namespace engine::test
