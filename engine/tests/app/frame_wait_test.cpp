// How long the app lets the backend sleep after each frame: at once while a frame left work for
// the next one, until a frame asked for, or for input.
#include "../support/app_harness.hpp"
#include "../support/ui_nodes.hpp"

#include <engine/app/app.hpp>
#include <engine/app/state.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/event.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/time/frame_requests.hpp>
#include <engine/time/time.hpp>
#include <engine/time/timer.hpp>
#include <engine/ui/components.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace engine::backend {
// Failures name the wait rather than its bytes.
void PrintTo(const FrameWait& wait, std::ostream* out) {
    if (!wait.due_after) {
        *out << "for input";
    } else {
        *out << "due after " << *wait.due_after << " s";
    }
}
} // namespace engine::backend

namespace app = engine::app;
namespace backend = engine::backend;
namespace ecs = engine::ecs;
namespace ui = engine::ui;
using backend::FrameWait;

namespace {

enum class Mode { First, Second };

/// What the acting system does in the frame under test.
enum class Action {
    Nothing,
    WriteResource,
    SendEvent,
    RequestState,
    SpawnEntity,
    RenameLabel,
    RequestFrameLater,
    RequestFramePassed,
};

struct Ping {};
struct Label {};

struct Script {
    Action action = Action::Nothing;
    int acting_frame = 0;
    int frame = 0;
};

/// A plain value that no UI shows.
struct Scratch {
    int value = 0;
};

void act(ecs::ResMut<Script> script, ecs::ResMut<Scratch> scratch, ecs::EventWriter<Ping> pings,
         app::NextState<Mode> next, ecs::Commands commands,
         ecs::Query<ui::Text, ecs::With<Label>> labels, engine::time::FrameRequests frames,
         ecs::Res<engine::time::Time> time) {
    // Written every frame, like a timer that a system ticks.
    Script& s = script.write();
    if (++s.frame != s.acting_frame) {
        return;
    }
    switch (s.action) {
    case Action::Nothing:
        break;
    case Action::WriteResource:
        ++scratch.write().value;
        break;
    case Action::SendEvent:
        pings.send(Ping{});
        break;
    case Action::RequestState:
        next.set(Mode::Second);
        break;
    case Action::SpawnEntity:
        commands.spawn(Label{});
        break;
    case Action::RenameLabel:
        for (ecs::Mut<ui::Text> text : labels) {
            text.write().value = "Otro";
        }
        break;
    case Action::RequestFrameLater:
        frames.request_frame_at(time->elapsed_seconds + 0.5);
        break;
    case Action::RequestFramePassed:
        frames.request_frame_at(time->elapsed_seconds - 1);
        break;
    }
}

/// An app with the acting system, a camera and a label: its first frame lays out and draws.
class FrameWaitTest : public engine::test::AppHarness {
protected:
    FrameWaitTest() {
        app.init_state(Mode::First);
        app.add_event<Ping>();
        app.init_resource<Script>();
        app.init_resource<Scratch>();
        app.add_systems(app::Update, act);
        ecs::World& world = app.world();
        world.spawn_with(ui::Camera2d{});
        world.spawn_with(engine::test::box(0, 0, 200, 40), ui::Text{"Vantorel", 24}, Label{});
    }

    /// The acting system does `action` in frame `acting_frame`.
    void plan(Action action, int acting_frame) {
        Script& s = *app.world().resource_mut<Script>();
        s.action = action;
        s.acting_frame = acting_frame;
    }

    /// Runs `frames` idle frames; returns the wait planned after each.
    std::vector<FrameWait> waits_after(int frames) {
        std::vector<FrameWait> waits;
        for (int i = 0; i < frames; ++i) {
            step();
            waits.push_back(app.next_frame_wait());
        }
        return waits;
    }
};

TEST_F(FrameWaitTest, AFrameThatAnswersSomethingIsFollowedAtOnceThenTheLoopSleeps) {
    // The first frame draws, its follow-up finds nothing to do.
    EXPECT_EQ(waits_after(2), (std::vector{FrameWait::at_once(), FrameWait::for_input()}));

    backend::PlatformInput moved;
    moved.pointer = ui::Vec2{10, 10};
    step(moved);
    EXPECT_EQ(app.next_frame_wait(), FrameWait::at_once()) << "a pointer move";
    step();
    EXPECT_EQ(app.next_frame_wait(), FrameWait::for_input());

    // A frame that the app ran at once still answers a wake that arrived meanwhile.
    backend::PlatformInput woken;
    woken.woken = true;
    step(moved);
    step(woken);
    EXPECT_EQ(app.next_frame_wait(), FrameWait::at_once()) << "a wake from another thread";
    step();
    EXPECT_EQ(app.next_frame_wait(), FrameWait::for_input());
}

struct LeftWork {
    const char* name;
    Action action;
    FrameWait expected;
};

void PrintTo(const LeftWork& row, std::ostream* out) {
    *out << row.name;
}

class FrameWaitAfterWork : public FrameWaitTest, public ::testing::WithParamInterface<LeftWork> {};

TEST_P(FrameWaitAfterWork, AFollowUpFrameIsFollowedAtOnceOnlyWhenItLeftWork) {
    // Frame 1 answers the start; frame 2 only follows up on it, and acts.
    plan(GetParam().action, 2);
    const std::vector<FrameWait> waits = waits_after(2);
    ASSERT_EQ(waits[0], FrameWait::at_once());
    EXPECT_EQ(waits[1], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, FrameWaitAfterWork,
    ::testing::Values(
        LeftWork{"Nothing", Action::Nothing, FrameWait::for_input()},
        // A timer ticked every frame must not keep the loop awake.
        LeftWork{"WriteToAResource", Action::WriteResource, FrameWait::for_input()},
        // A reader that ran earlier in the frame sees the event only in the next one.
        LeftWork{"SendAnEvent", Action::SendEvent, FrameWait::at_once()},
        LeftWork{"RequestAState", Action::RequestState, FrameWait::at_once()},
        LeftWork{"ApplyCommands", Action::SpawnEntity, FrameWait::at_once()},
        LeftWork{"LayOutANewText", Action::RenameLabel, FrameWait::at_once()},
        LeftWork{"AskForAFrameLater", Action::RequestFrameLater, FrameWait::until(0.5)},
        LeftWork{"AskForAFrameInThePast", Action::RequestFramePassed, FrameWait::until(0)}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FrameWaitTest, AStateRequestIsTakenInTheFrameThatFollowsAtOnce) {
    plan(Action::RequestState, 2);
    waits_after(3);
    EXPECT_EQ(app.world().resource<app::StateStore<Mode>>()->current, Mode::Second);
    EXPECT_EQ(script.waits[2], FrameWait::at_once());
}

TEST_F(FrameWaitTest, AFrameAskedForHoldsOnlyUntilTheNextFrame) {
    plan(Action::RequestFrameLater, 4);
    waits_after(4);
    EXPECT_EQ(app.next_frame_wait(), FrameWait::until(0.5));
    // Frame 5 comes early (input, say); nobody asks again, so nothing is due any more.
    EXPECT_EQ(waits_after(2), (std::vector{FrameWait::at_once(), FrameWait::for_input()}));
}

TEST_F(FrameWaitTest, TheDeadlineIsCountedFromTheStartOfTheFrameThatAsked) {
    // A timer of 0.8 s started by hand, ticked by the frame time as a game's timer is.
    struct Countdown {
        engine::time::Timer timer{0.8};
    };
    app.insert_resource(Countdown{});
    app.add_systems(
        app::Update, +[](ecs::ResMut<Countdown> countdown, ecs::Res<engine::time::Time> time,
                         engine::time::FrameRequests frames) {
            engine::time::Timer& timer = countdown.write().timer;
            timer.tick(time->delta_seconds);
            if (!timer.finished()) {
                frames.request_frame_at(time->elapsed_seconds + timer.remaining());
            }
        });
    backend::PlatformInput first;
    first.delta_seconds = 0.25;
    step(first);
    step(first);
    // 0.5 s have passed: the frame is due 0.3 s after the start of the last one.
    ASSERT_TRUE(app.next_frame_wait().due_after);
    EXPECT_NEAR(*app.next_frame_wait().due_after, 0.3, 1e-9);
    backend::PlatformInput at_deadline;
    at_deadline.delta_seconds = 0.3;
    step(at_deadline);
    EXPECT_TRUE(app.world().resource<Countdown>()->timer.finished());
}

} // namespace
