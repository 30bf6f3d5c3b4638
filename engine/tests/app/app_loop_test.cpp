/*
 * Drives the app loop through the test harness and its script, with an Update system that counts
 * frames in a resource and sends a successful exit in the third frame.
 */
#include "../support/app_harness.hpp"

#include <engine/app/app.hpp>
#include <engine/app/app_exit.hpp>
#include <engine/ecs/event.hpp>
#include <engine/ecs/res.hpp>
#include <engine/time/time.hpp>

#include <gtest/gtest.h>

namespace ecs = engine::ecs;
namespace app = engine::app;
namespace backend = engine::backend;

namespace {

struct Frames {
    int count = 0;
};

void count_and_exit_at_third(ecs::ResMut<Frames> frames, ecs::EventWriter<app::AppExit> exit) {
    if (++frames.write().count == 3) {
        exit.send(app::AppExit::success());
    }
}

class AppLoop : public engine::test::AppHarness {
protected:
    AppLoop() {
        app.init_resource<Frames>();
        app.add_systems(app::Update, count_and_exit_at_third);
    }
};

// The exit sent in frame three ends run only after that frame completes, so the count is three and
// the script saw three frame waits.
TEST_F(AppLoop, RunEndsAfterTheFrameInWhichExitWasSent) {
    const app::AppExit exit = app.run();

    EXPECT_TRUE(exit.is_success());
    EXPECT_EQ(app.world().resource<Frames>()->count, 3);
    EXPECT_EQ(script.frames_waited, 3U);
}

// The second scripted input asks to close, so run returns success without running that frame's
// systems, and only the first frame is counted.
TEST_F(AppLoop, CloseRequestEndsTheLoopWithSuccessBeforeTheFrameRuns) {
    backend::PlatformInput close;
    close.close_requested = true;
    script.frames.push_back({});
    script.frames.push_back(close);

    const app::AppExit exit = app.run();

    EXPECT_TRUE(exit.is_success());
    EXPECT_EQ(app.world().resource<Frames>()->count, 1);
}

// Time takes each frame's delta from the backend input: after 0.25 and 0.5, delta is the last one,
// 0.5, and elapsed is their sum, 0.75.
TEST_F(AppLoop, TimeFollowsTheBackendsDeltas) {
    for (const double delta : {0.25, 0.5}) {
        backend::PlatformInput input;
        input.delta_seconds = delta;
        step(input);
    }
    const auto* time = app.world().resource<engine::time::Time>();
    EXPECT_DOUBLE_EQ(time->delta_seconds, 0.5);
    EXPECT_DOUBLE_EQ(time->elapsed_seconds, 0.75);
}

} // namespace
