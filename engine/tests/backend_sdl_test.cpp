/*
 * Tests the SDL backend on SDL's dummy video driver. Synthetic events pushed onto SDL's queue are
 * read back through `wait_for_frame(FrameWait::at_once())` as one frame's `PlatformInput`. The
 * frame-loop tests hand the backend to an `App`, log every `Update` in `FrameLog` on both the real
 * and the frame clock, and use `RunLater` to push a quit or wake the loop after a delay. The
 * timing checks compare those logs against the delays.
 */
#include <engine/app/app.hpp>
#include <engine/app/wake.hpp>
#include <engine/backend/sdl_backend.hpp>
#include <engine/ecs/res.hpp>
#include <engine/testing/run_later.hpp>
#include <engine/testing/scoped_env.hpp>
#include <engine/time/frame_requests.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/components.hpp>
#include <engine/ui/node.hpp>

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using engine::backend::FrameWait;
using engine::backend::PlatformInput;
using engine::backend::SdlBackend;
using engine::backend::WindowSettings;
using engine::testing::RunLater;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using engine::input::Key;
using engine::testing::ScopedEnv;
using engine::ui::Size;
using engine::ui::Vec2;

// SDL's dummy driver gives a real SDL window and event queue without a display.
class SdlBackendTest : public testing::Test {
protected:
    // `driver_` is a member, so it is initialised before `SetUp` runs and `SDL_VIDEODRIVER` is
    // already "dummy" when the window is created. If the assertion fails, gtest skips the test
    // body and `backend_` stays null.
    void SetUp() override {
        auto backend = SdlBackend::create(WindowSettings{"Prueba", 1280, 720, true});
        ASSERT_TRUE(backend) << backend.error();
        backend_ = std::move(*backend);
        // Whatever the window announced on opening belongs to no test.
        backend_->wait_for_frame(FrameWait::at_once());
    }

    // An `ASSERT` in this helper returns only from the helper, so the calling test carries on
    // after a failed push. `SDL_PushEvent` returns 1 only when the event was queued.
    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    // The event is zero-initialised, so the fields not set here, such as the key symbol and
    // modifiers, are 0. A nonzero `repeat` marks an auto-repeat, which the backend drops.
    static void push_key(Uint32 type, SDL_Scancode scancode, Uint8 repeat = 0) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.scancode = scancode;
        event.key.repeat = repeat;
        push(event);
    }
    // The backend reports these coordinates as the pointer position in logical pixels.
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

    // It is declared before `backend_`, so it is constructed first and destroyed after the
    // backend.
    ScopedEnv driver_{"SDL_VIDEODRIVER", "dummy"};
    std::unique_ptr<SdlBackend> backend_;
};

TEST_F(SdlBackendTest, WindowHasTheRequestedLogicalSize) {
    EXPECT_EQ(backend_->window_size(), (Size{1280, 720}));
}

TEST_F(SdlBackendTest, IdleFrameReportsNothing) {
    const PlatformInput input = backend_->wait_for_frame(FrameWait::at_once());
    EXPECT_TRUE(input.keys_down.empty());
    EXPECT_TRUE(input.keys_up.empty());
    EXPECT_FALSE(input.pointer);
    EXPECT_FALSE(input.left_down || input.left_up);
    EXPECT_FALSE(input.close_requested || input.redraw_requested);
}

// Each case is pushed and drained in a frame of its own, so no flag carries over to the next case.
// Quit and close both map to `close_requested`, expose and resize map to `redraw_requested`, and
// focus maps to neither.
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
        const PlatformInput input = backend_->wait_for_frame(FrameWait::at_once());
        EXPECT_EQ(input.close_requested, c.close);
        EXPECT_EQ(input.redraw_requested, c.redraw);
    }
}

// The repeated R down is dropped while the first R down, the shift down and the R up all arrive in
// one frame. `keys_down` keeps the order of the events.
TEST_F(SdlBackendTest, KeysArriveByPositionWithoutRepeats) {
    push_key(SDL_KEYDOWN, SDL_SCANCODE_R);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_R, 1);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
    push_key(SDL_KEYUP, SDL_SCANCODE_R);
    const PlatformInput input = backend_->wait_for_frame(FrameWait::at_once());
    EXPECT_EQ(input.keys_down, (std::vector<Key>{Key::R, Key::LeftShift}));
    EXPECT_EQ(input.keys_up, (std::vector<Key>{Key::R}));

    // A held key's repeats alone are no news.
    push_key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, 1);
    EXPECT_TRUE(backend_->wait_for_frame(FrameWait::at_once()).keys_down.empty());
}

// The pointer takes the last position seen in the frame: the motion to 100,200, then the right
// button at 105,205, then the left at 110,210 leaves 110,210. Right-button events move the pointer
// but set no left flag.
TEST_F(SdlBackendTest, PointerAndLeftButtonArriveInLogicalPixels) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 100;
    motion.motion.y = 200;
    push(motion);
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 105, 205);
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 110, 210);
    PlatformInput input = backend_->wait_for_frame(FrameWait::at_once());
    EXPECT_EQ(input.pointer, (Vec2{110, 210}));
    EXPECT_TRUE(input.left_down);
    EXPECT_FALSE(input.left_up);

    push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 111, 211);
    input = backend_->wait_for_frame(FrameWait::at_once());
    EXPECT_EQ(input.pointer, (Vec2{111, 211}));
    EXPECT_FALSE(input.left_down || input.left_up);

    // 1279,719 is the last pixel inside the 1280×720 window.
    push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1279, 719);
    input = backend_->wait_for_frame(FrameWait::at_once());
    EXPECT_EQ(input.pointer, (Vec2{1279, 719}));
    EXPECT_TRUE(input.left_up);
    EXPECT_FALSE(input.left_down);
}

// The first update draws, the second has nothing new and draws nothing, the exposed event forces a
// third draw, and the queued quit makes `run()` return successfully.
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

/// When each frame's systems ran, on the real clock and on the frame clock.
struct FrameLog {
    std::vector<Clock::time_point> starts;
    std::vector<double> elapsed;
};

// `Clock::now()` records when the systems actually ran, and `elapsed_seconds` records the frame
// clock seen by that same frame.
void log_frame(engine::ecs::ResMut<FrameLog> log, engine::ecs::Res<engine::time::Time> time) {
    log.write().starts.push_back(Clock::now());
    log.write().elapsed.push_back(time->elapsed_seconds);
}

/// A frame asked for once, `delay` of frame time after the frame that first saw it.
struct Appointment {
    double delay = 0;
    std::optional<double> at;
    Clock::time_point asked;
};

// On the first run, `at` becomes the frame time plus `delay`, so at 1.0 s with a delay of 0.3 it
// is 1.3. Each frame before `at` asks again for a frame at `at`. Once the frame time reaches `at`,
// nothing more is requested, so the loop can sleep.
void keep_appointment(engine::ecs::ResMut<Appointment> appointment,
                      engine::ecs::Res<engine::time::Time> time,
                      engine::time::FrameRequests frames) {
    if (!appointment->at) {
        appointment.write().at = time->elapsed_seconds + appointment->delay;
        appointment.write().asked = Clock::now();
    }
    if (time->elapsed_seconds < *appointment->at) {
        frames.request_frame_at(*appointment->at);
    }
}

// The result of `SDL_PushEvent` is ignored here, unlike in `push`.
void push_quit() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// The frame loop over the real clock: a window that sleeps until something is due.
class SdlFrameWait : public SdlBackendTest {
protected:
    // `ASSERT_NO_FATAL_FAILURE` stops before moving a null `backend_`. After the move, `backend_`
    // is empty and tests reach the backend only through `app_`.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SdlBackendTest::SetUp());
        app_ = std::make_unique<engine::app::App>(std::move(backend_));
        app_->world().spawn_with(engine::ui::Camera2d{});
        app_->world().spawn_with(engine::ui::Node{}, engine::ui::Text{"Vantorel", 48});
        app_->init_resource<FrameLog>();
        app_->add_systems(engine::app::Update, log_frame);
    }

    /// Runs frames until the app would sleep waiting for input.
    void settle() {
        // The loop is capped at 100 frames and also stops if the app already exited. `for_input`
        // means nothing is due, so the next `update` or `run` would block on events.
        for (int frame = 0; frame < 100 && !app_->exit_status(); ++frame) {
            app_->update();
            if (app_->next_frame_wait() == FrameWait::for_input()) {
                return;
            }
        }
        FAIL() << "the app never came to rest";
    }
    [[nodiscard]] const FrameLog& log() const { return *app_->world().resource<FrameLog>(); }

    std::unique_ptr<engine::app::App> app_;
};

// After `settle`, only the frame that handles the quit pushed at 1000 ms may run. The 900 ms lower
// bound allows for timer slack.
TEST_F(SdlFrameWait, AQuietSecondRunsAtMostOneFrame) {
    ASSERT_NO_FATAL_FAILURE(settle());
    const std::size_t before = log().starts.size();
    const auto started = Clock::now();
    {
        const RunLater quit(1000ms, push_quit);
        EXPECT_TRUE(app_->run().is_success());
    }
    EXPECT_GE(Clock::now() - started, 900ms) << "the loop ended before the quiet second did";
    EXPECT_LE(log().starts.size() - before, 1U);
}

// The loop steps until a logged frame time reaches `at`, or until the 3000 ms quit ends the run.
// `late` is the real time from asking to that frame minus the 300 ms delay, and it must lie
// between -1 ms and 20 ms. The frame after it is still `at_once`, and only then does the wait
// become `for_input`.
TEST_F(SdlFrameWait, AFrameAskedForComesAtItsTime) {
    app_->insert_resource(Appointment{0.3, std::nullopt, {}});
    app_->add_systems(engine::app::Update, keep_appointment);
    // Ends the loop should the frame asked for never come.
    const RunLater quit(3000ms, push_quit);
    const auto reached = [&] {
        const auto& at = app_->world().resource<Appointment>()->at;
        return at && !log().elapsed.empty() && log().elapsed.back() >= *at;
    };
    while (!app_->exit_status() && !reached()) {
        app_->update();
    }
    ASSERT_TRUE(reached()) << "no frame came at the time asked for";
    const auto late = log().starts.back() - app_->world().resource<Appointment>()->asked - 300ms;
    EXPECT_GE(late, -1ms) << "early";
    EXPECT_LE(late, 20ms) << "late";
    // Then nothing is due: the loop sleeps.
    EXPECT_EQ(app_->next_frame_wait(), FrameWait::at_once()) << "the follow-up of that frame";
    app_->update();
    EXPECT_EQ(app_->next_frame_wait(), FrameWait::for_input());
}

// After `settle`, this single `update` blocks waiting for input. The wake at 200 ms must start
// exactly one frame, no earlier than the wake, within 100 ms of it, and before the 2000 ms quit.
TEST_F(SdlFrameWait, AWakeFromAnotherThreadRunsAFramePromptly) {
    ASSERT_NO_FATAL_FAILURE(settle());
    const std::size_t before = log().starts.size();
    Clock::time_point woken;
    {
        const RunLater wake(200ms, [&woken] {
            woken = Clock::now();
            engine::app::wake_main_loop();
        });
        const RunLater quit(2000ms, push_quit);
        app_->update();
    }
    ASSERT_FALSE(app_->exit_status()) << "no frame before the quit request";
    ASSERT_EQ(log().starts.size(), before + 1);
    EXPECT_GE(log().starts.back(), woken) << "a frame ran before the wake";
    EXPECT_LE(log().starts.back() - woken, 100ms);
}

// The check matches a substring of the backend's error text, so rewording that message breaks this
// test.
TEST(SdlBackendCreate, FailsReadablyWithoutAVideoDriver) {
    const ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
    const auto backend = SdlBackend::create(WindowSettings{"Prueba"});
    ASSERT_FALSE(backend);
    EXPECT_NE(backend.error().find("vídeo"), std::string::npos) << backend.error();
}

} // namespace
