/*
 * Checks screen state transitions. Each Screen gets enter, exit and state-gated Update systems
 * that append lines to a Journal resource. Two requester systems run after those systems and set
 * the next state from a Plan resource. Enter spawns a ScreenRoot and logs how many roots it found
 * and whether a Ticket exists, and exit despawns every root. The tests step frames and compare the
 * journal lines written since the last take.
 */
#include "../support/app_harness.hpp"

#include <engine/app/app.hpp>
#include <engine/app/state.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ecs = engine::ecs;
namespace app = engine::app;

namespace {

enum class Screen : std::uint8_t { Menu, Play, Result };

// The trailing return covers a value outside the three named cases, which the switch alone would
// leave without a result.
std::string name_of(Screen s) {
    switch (s) {
    case Screen::Menu:
        return "Menu";
    case Screen::Play:
        return "Play";
    case Screen::Result:
        return "Result";
    }
    return "?";
}

struct Journal {
    std::vector<std::string> lines;
};
struct ScreenRoot {
    Screen screen;
};
/// Queued together with a request; the next screen's enter system must find it.
struct Ticket {};
/// Requests that the two requesting systems make in the next frame.
struct Plan {
    std::optional<Screen> first;
    std::optional<Screen> second;
    bool with_ticket = false;
};

int count_roots(const ecs::Query<const ScreenRoot>& roots) {
    int n = 0;
    for ([[maybe_unused]] const ScreenRoot& r : roots) {
        ++n;
    }
    return n;
}

void log_startup(ecs::ResMut<Journal> journal) {
    journal.write().lines.push_back("startup");
}

// Logs the roots already present, which the tests expect to be zero, and then queues a new root
// through commands, so the root exists only once commands are applied.
template <Screen S>
void setup_screen(ecs::Commands commands, ecs::ResMut<Journal> journal, ecs::OptRes<Ticket> ticket,
                  ecs::Query<const ScreenRoot> roots) {
    journal.write().lines.push_back("enter " + name_of(S) + " roots=" +
                                    std::to_string(count_roots(roots)) + (ticket ? " ticket" : ""));
    commands.spawn(ScreenRoot{S});
}
// Despawns each root with its descendants through commands; the transition test shows they are
// gone before the next state's enter runs.
template <Screen S>
void cleanup_screen(ecs::Commands commands, ecs::Query<ecs::Entity, ecs::With<ScreenRoot>> roots,
                    ecs::ResMut<Journal> journal) {
    journal.write().lines.push_back("exit " + name_of(S));
    for (const ecs::Entity e : roots) {
        commands.entity(e).despawn_recursive();
    }
}
// Runs only in state S and logs the current state and every root, showing which roots exist when
// it runs.
template <Screen S>
void update_screen(ecs::ResMut<Journal> journal, ecs::Query<const ScreenRoot> roots,
                   app::State<Screen> state) {
    std::string line = "update " + name_of(S) + " state=" + name_of(*state);
    for (const ScreenRoot& r : roots) {
        line += " root=" + name_of(r.screen);
    }
    journal.write().lines.push_back(line);
}
// Takes the first planned request once: it sets the request, may queue a Ticket in the same
// commands, then clears first and the ticket flag while keeping second for request_second.
void request_first(app::NextState<Screen> next, ecs::ResMut<Plan> plan, ecs::Commands commands) {
    if (plan->first) {
        next.set(*plan->first);
        if (plan->with_ticket) {
            commands.insert_resource(Ticket{});
        }
        plan.write() = Plan{std::nullopt, plan->second, false};
    }
}
// Runs after request_first in the same frame, so a second request overwrites the first.
void request_second(app::NextState<Screen> next, ecs::ResMut<Plan> plan) {
    if (plan->second) {
        next.set(*plan->second);
        plan.write().second.reset();
    }
}

template <Screen S>
void add_screen(app::App& a) {
    a.add_systems(app::OnEnter{S}, setup_screen<S>);
    a.add_systems(app::OnExit{S}, cleanup_screen<S>);
    a.add_systems(app::Update, app::in_state(S), update_screen<S>);
}

class States : public engine::test::AppHarness {
protected:
    States() {
        app.init_resource<Journal>().init_resource<Plan>().init_state(Screen::Menu);
        add_screen<Screen::Menu>(app);
        add_screen<Screen::Play>(app);
        add_screen<Screen::Result>(app);
        app.add_systems(app::Startup, log_startup);
        // Not shuffled: the requesters run after the screens' systems, in this order.
        app.add_systems(app::Update, request_first, request_second);
    }
    /// The journal lines written since the last call.
    std::vector<std::string> take_lines() {
        // Moves the lines out and then clears the source, because a moved-from vector is left
        // valid but unspecified.
        std::vector<std::string> lines =
            std::move(app.world().resource_slot<Journal>().value->lines);
        app.world().resource_slot<Journal>().value->lines.clear();
        return lines;
    }
    void plan(Plan p) { *app.world().resource_slot<Plan>().value = p; }
    using Lines = std::vector<std::string>;
};

// Startup, Menu's enter and Menu's update all run in the very first step, and update already sees
// the root that enter spawned.
TEST_F(States, InitialStateIsEnteredBeforeTheFirstPerFrameStep) {
    step();
    EXPECT_EQ(take_lines(),
              (Lines{"startup", "enter Menu roots=0", "update Menu state=Menu root=Menu"}));
}

// A request written in frame two is taken only in frame three, where exit, enter and update run in
// that order.
TEST_F(States, TransitionRunsExitThenEnterWithCommandsAppliedBetween) {
    step();
    take_lines();
    plan({Screen::Play, std::nullopt, true});
    step(); // the request is written in this frame's per-frame step
    EXPECT_EQ(take_lines(), (Lines{"update Menu state=Menu root=Menu"}));

    step();
    // The old root is gone before Play's enter runs; the ticket queued with the request is there;
    // Play's per-frame system already runs in the frame of the transition and sees its root.
    EXPECT_EQ(take_lines(), (Lines{"exit Menu", "enter Play roots=0 ticket",
                                   "update Play state=Play root=Play"}));
}

// Requesting Menu while already in Menu runs neither exit nor enter, and the existing root entity
// stays alive.
TEST_F(States, RequestForTheCurrentStateDoesNothing) {
    step();
    const ecs::Entity root = app.world().storage<ScreenRoot>().entities()[0];
    take_lines();
    plan({Screen::Menu, std::nullopt, false});
    step_frames(2);

    EXPECT_EQ(take_lines(),
              (Lines{"update Menu state=Menu root=Menu", "update Menu state=Menu root=Menu"}));
    EXPECT_TRUE(app.world().is_alive(root));
}

// Both requesters write in the same frame; only the later one, Result, is entered, and Play is
// never entered.
TEST_F(States, LastRequestWrittenInAFrameWins) {
    step();
    take_lines();
    plan({Screen::Play, Screen::Result, false});
    step_frames(2);

    EXPECT_EQ(take_lines(),
              (Lines{"update Menu state=Menu root=Menu", "exit Menu", "enter Result roots=0",
                     "update Result state=Result root=Result"}));
}

// The request is consumed by the transition, so one more step only updates Play.
TEST_F(States, RequestIsTakenOnceAndDoesNotRepeat) {
    step();
    plan({Screen::Play, std::nullopt, false});
    step_frames(2);
    take_lines();
    step();
    EXPECT_EQ(take_lines(), (Lines{"update Play state=Play root=Play"}));
}

} // namespace
