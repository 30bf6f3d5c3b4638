#include "support/scoped_env.hpp"

#include <engine/app/app.hpp>
#include <engine/backend/sdl_backend.hpp>
#include <engine/ui/components.hpp>
#include <engine/ui/node.hpp>

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::backend::PlatformInput;
using engine::backend::SdlBackend;
using engine::backend::WindowSettings;
using engine::input::Key;
using engine::testing_support::ScopedEnv;
using engine::ui::Size;
using engine::ui::Vec2;

// SDL's dummy driver gives a real SDL window and event queue without a display.
class SdlBackendTest : public testing::Test {
protected:
    void SetUp() override {
        auto backend = SdlBackend::create(WindowSettings{"Prueba", 1280, 720, true});
        ASSERT_TRUE(backend) << backend.error();
        backend_ = std::move(*backend);
        // Whatever the window announced on opening belongs to no test.
        backend_->wait_for_frame();
    }

    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    static void push_key(Uint32 type, SDL_Scancode scancode, Uint8 repeat = 0) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.scancode = scancode;
        event.key.repeat = repeat;
        push(event);
    }
    static void push_button(Uint32 type, Uint8 button, Sint32 x, Sint32 y) {
        SDL_Event event{};
        event.type = type;
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        push(event);
    }
    static void push_window_event(SDL_WindowEventID id) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = static_cast<Uint8>(id);
        push(event);
    }

    ScopedEnv driver_{"SDL_VIDEODRIVER", "dummy"};
    std::unique_ptr<SdlBackend> backend_;
};

TEST_F(SdlBackendTest, WindowHasTheRequestedLogicalSize) {
    EXPECT_EQ(backend_->window_size(), (Size{1280, 720}));
}

TEST_F(SdlBackendTest, IdleFrameReportsNothing) {
    const PlatformInput input = backend_->wait_for_frame();
    EXPECT_TRUE(input.keys_down.empty());
    EXPECT_TRUE(input.keys_up.empty());
    EXPECT_FALSE(input.pointer);
    EXPECT_FALSE(input.left_down || input.left_up);
    EXPECT_FALSE(input.close_requested || input.redraw_requested);
}

TEST_F(SdlBackendTest, WindowEventsBecomeRequests) {
    struct Case {
        const char* name;
        SDL_Event event;
        bool close;
        bool redraw;
    };
    const auto window_event = [](SDL_WindowEventID id) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = static_cast<Uint8>(id);
        return event;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    const std::vector<Case> cases = {
        {"quit", quit, true, false},
        {"close button", window_event(SDL_WINDOWEVENT_CLOSE), true, false},
        {"exposed", window_event(SDL_WINDOWEVENT_EXPOSED), false, true},
        {"resized", window_event(SDL_WINDOWEVENT_SIZE_CHANGED), false, true},
        {"focus gained", window_event(SDL_WINDOWEVENT_FOCUS_GAINED), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        push(c.event);
        const PlatformInput input = backend_->wait_for_frame();
        EXPECT_EQ(input.close_requested, c.close);
        EXPECT_EQ(input.redraw_requested, c.redraw);
    }
}

TEST_F(SdlBackendTest, KeysArriveByPositionWithoutRepeats) {
    push_key(SDL_KEYDOWN, SDL_SCANCODE_R);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_R, 1);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
    push_key(SDL_KEYUP, SDL_SCANCODE_R);
    const PlatformInput input = backend_->wait_for_frame();
    EXPECT_EQ(input.keys_down, (std::vector<Key>{Key::R, Key::LeftShift}));
    EXPECT_EQ(input.keys_up, (std::vector<Key>{Key::R}));

    // A held key's repeats alone are no news.
    push_key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, 1);
    EXPECT_TRUE(backend_->wait_for_frame().keys_down.empty());
}

TEST_F(SdlBackendTest, PointerAndLeftButtonArriveInLogicalPixels) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 100;
    motion.motion.y = 200;
    push(motion);
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 105, 205);
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 110, 210);
    PlatformInput input = backend_->wait_for_frame();
    EXPECT_EQ(input.pointer, (Vec2{110, 210}));
    EXPECT_TRUE(input.left_down);
    EXPECT_FALSE(input.left_up);

    push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 111, 211);
    input = backend_->wait_for_frame();
    EXPECT_EQ(input.pointer, (Vec2{111, 211}));
    EXPECT_FALSE(input.left_down || input.left_up);

    push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1279, 719);
    input = backend_->wait_for_frame();
    EXPECT_EQ(input.pointer, (Vec2{1279, 719}));
    EXPECT_TRUE(input.left_up);
    EXPECT_FALSE(input.left_down);
}

TEST_F(SdlBackendTest, ClosingTheWindowEndsTheRunAfterDrawing) {
    engine::app::App app(std::move(backend_));
    app.world().spawn_with(engine::ui::Camera2d{});
    app.world().spawn_with(engine::ui::Node{}, engine::ui::Text{"Vantorel", 48});
    app.update();
    app.update();
    EXPECT_EQ(app.draw_count(), 1U) << "an idle frame draws nothing";

    push_window_event(SDL_WINDOWEVENT_EXPOSED);
    app.update();
    EXPECT_EQ(app.draw_count(), 2U) << "an exposed window is drawn again";

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_TRUE(app.run().is_success());
}

TEST(SdlBackendCreate, FailsReadablyWithoutAVideoDriver) {
    const ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
    const auto backend = SdlBackend::create(WindowSettings{"Prueba"});
    ASSERT_FALSE(backend);
    EXPECT_NE(backend.error().find("vídeo"), std::string::npos) << backend.error();
}

} // namespace
