/*
 * Tests the event channel between systems. One system sends a numbered Ping in each of the first
 * three frames, and three reader systems record the ids they read, each into its own resource. One
 * reader is registered before the writer and two after it. The tests check that every reader gets
 * each ping exactly once under twelve order seeds, when a reader placed before or after the writer
 * sees a ping, and that the double-buffered Events store drops a ping after two updates.
 */
#include "../support/app_harness.hpp"

#include <engine/ecs/event.hpp>
#include <engine/ecs/res.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ecs = engine::ecs;
namespace app = engine::app;

namespace {

struct Ping {
    int id = 0;
};
struct FrameNumber {
    int value = 0;
};
// Each Id is a distinct resource type, so the three readers never share a list.
template <int Id>
struct Received {
    std::vector<int> ids;
};

/// Sends one numbered `Ping` in each of the first three frames.
void send_pings(ecs::EventWriter<Ping> pings, ecs::ResMut<FrameNumber> frame) {
    // The counter is incremented before it is read, so the first frame sends id 1. Frames 4 onward
    // send nothing, which leaves later frames for readers that run before the writer to catch up.
    const int n = ++frame.write().value;
    if (n <= 3) {
        pings.send(Ping{n});
    }
}
template <int Id>
void receive_pings(ecs::EventReader<Ping> pings, ecs::ResMut<Received<Id>> received) {
    for (const Ping& p : pings.read()) {
        received.write().ids.push_back(p.id);
    }
}

class Events : public engine::test::AppHarness, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        app.add_event<Ping>()
            .init_resource<FrameNumber>()
            .init_resource<Received<1>>()
            .init_resource<Received<2>>()
            .init_resource<Received<3>>();
        app.add_systems(app::Update, receive_pings<1>, send_pings, receive_pings<2>,
                        receive_pings<3>);
    }
};

TEST_P(Events, EveryReaderSeesEachEventExactlyOnceWhateverTheOrder) {
    app.set_system_order_seed(static_cast<std::uint64_t>(GetParam()));
    // Six frames cover the three sends plus spare frames, so a reader scheduled before the writer
    // still sees the last ping one frame later.
    step_frames(6);

    const std::vector<int> all{1, 2, 3};
    EXPECT_EQ(app.world().resource<Received<1>>()->ids, all);
    EXPECT_EQ(app.world().resource<Received<2>>()->ids, all);
    EXPECT_EQ(app.world().resource<Received<3>>()->ids, all);
}

// Range(0, 12) yields seeds 0 through 11, one test instance each.
INSTANTIATE_TEST_SUITE_P(Seeds, Events, ::testing::Range(0, 12));

TEST_F(Events, ReaderAfterTheWriterSeesTheEventInTheSameFrameAndOneBeforeInTheNext) {
    step();

    // Without a seed, receive_pings<1> runs before send_pings, so it misses the first ping in
    // frame one. receive_pings<2> runs after the writer and gets it in the same frame.
    EXPECT_TRUE(app.world().resource<Received<1>>()->ids.empty());
    EXPECT_EQ(app.world().resource<Received<2>>()->ids, std::vector{1});
    step();
    EXPECT_EQ(app.world().resource<Received<1>>()->ids, std::vector{1});
}

TEST(EventBuffers, AnEventUnreadForTwoUpdatesIsGone) {
    ecs::Events<Ping> events;
    events.send(Ping{1});
    events.update();
    // After one update the ping sent earlier is in the older buffer, and since(0) still returns
    // it. After a second update both buffers are empty.
    const auto [older, current] = events.since(0);
    EXPECT_EQ(older.size(), 1U);
    events.update();
    const auto [older2, current2] = events.since(0);
    EXPECT_TRUE(older2.empty() && current2.empty());
}

} // namespace
