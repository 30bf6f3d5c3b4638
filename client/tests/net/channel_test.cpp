/*
 * Tests the single-sender, single-receiver channel made by `make_channel`. Values come out in the
 * order sent. A receive reports empty while the sender lives, and disconnected only after every
 * earlier value is taken. `send` returns how many values wait and fails once the receiver is gone.
 * `take` and `take_all` return a batch with the values, how many are left, and whether the end was
 * reached. Two wakers are tested: the receiver's runs on each send and when the sender goes, and
 * the sender's runs on each take that removed something and when the receiver goes. Each waker can
 * be replaced or cleared.
 */
#include "net/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace client::net {
namespace {

TEST(ChannelTest, ValuesArriveInTheOrderSent) {
    // The two ends of one channel, unpacked from the pair `make_channel` returns.
    auto [sender, receiver] = make_channel<int>();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(sender.send(i));
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(receiver.try_receive(), i);
    }
    // With the sender still alive, no value waiting means empty, not disconnected.
    EXPECT_EQ(receiver.try_receive(), tl::make_unexpected(ReceiveError::Empty));
}

// The receiver must see every value sent before the end, and only then that nothing more comes.
TEST(ChannelTest, DisconnectedOnlyOnceTheValuesBeforeTheEndAreTaken) {
    auto [sender, receiver] = make_channel<std::string>();
    ASSERT_TRUE(sender.send("ultimo"));
    { [[maybe_unused]] const auto gone = std::move(sender); }
    EXPECT_EQ(receiver.try_receive(), "ultimo");
    // The last value still comes out before the disconnect is reported.
    EXPECT_EQ(receiver.try_receive(), tl::make_unexpected(ReceiveError::Disconnected));
}

TEST(ChannelTest, SendFailsOnceTheReceiverIsGone) {
    auto [sender, receiver] = make_channel<int>();
    EXPECT_TRUE(sender.is_connected());
    { [[maybe_unused]] const auto gone = std::move(receiver); }
    // The sender sees the receiver's end right away, even with nothing sent.
    EXPECT_FALSE(sender.is_connected());
    EXPECT_FALSE(sender.send(1));
}

TEST(ChannelTest, TakeAllTakesWhatWaitsAndTellsWhetherMoreCanCome) {
    auto [sender, receiver] = make_channel<int>();
    ASSERT_TRUE(sender.send(1));
    ASSERT_TRUE(sender.send(2));
    auto first = receiver.take_all();
    EXPECT_EQ(first.values, (std::deque<int>{1, 2}));
    // Not disconnected while the sender still exists.
    EXPECT_FALSE(first.disconnected);

    ASSERT_TRUE(sender.send(3));
    { [[maybe_unused]] const auto gone = std::move(sender); }
    auto second = receiver.take_all();
    EXPECT_EQ(second.values, (std::deque<int>{3}));
    // The last value and the disconnect arrive in the same batch.
    EXPECT_TRUE(second.disconnected);
}

// A take of at most n leaves the rest in order, and the end shows only once they are taken.
TEST(ChannelTest, TakeOfAtMostNLeavesTheRestInOrder) {
    auto [sender, receiver] = make_channel<int>();
    for (int i = 1; i <= 5; ++i) {
        // `send` returns the count waiting, including the value just sent, so the i-th send
        // returns i.
        ASSERT_EQ(sender.send(i), static_cast<std::size_t>(i)) << "the count waiting";
    }
    { [[maybe_unused]] const auto gone = std::move(sender); }

    struct Step {
        std::size_t most;
        std::deque<int> values;
        std::size_t left;
        bool disconnected;
    };
    const Step steps[] = {
        {2, {1, 2}, 3, false}, {0, {}, 3, false}, {2, {3, 4}, 1, false}, {2, {5}, 0, true}};
    for (const Step& step : steps) {
        const auto batch = receiver.take(step.most);
        EXPECT_EQ(batch.values, step.values);
        EXPECT_EQ(batch.left, step.left);
        EXPECT_EQ(batch.disconnected, step.disconnected);
    }
}

// A sender that stops when too much waits must hear of every take and of the receiver's end,
// or it would wait for ever.
TEST(ChannelTest, SenderWakerRunsOnEachTakeAndWhenTheReceiverGoes) {
    auto [sender, receiver] = make_channel<int>();
    int wakes = 0;
    sender.set_waker([&wakes] { ++wakes; });
    ASSERT_TRUE(sender.send(1));
    ASSERT_TRUE(sender.send(2));
    ASSERT_TRUE(sender.send(3));
    // Sends never run the sender's own waker.
    EXPECT_EQ(wakes, 0) << "sending wakes only the receiver";
    EXPECT_EQ(sender.waiting(), 3U);

    (void)receiver.take(1);
    // Taking 1 and `try_receive` each free a slot, so each wakes the sender once.
    EXPECT_EQ(wakes, 1);
    (void)receiver.try_receive();
    EXPECT_EQ(wakes, 2);
    (void)receiver.take(0);
    // A take of 0 removed nothing and woke no one.
    EXPECT_EQ(wakes, 2) << "a take that took nothing made no room";
    EXPECT_EQ(sender.waiting(), 1U);

    { [[maybe_unused]] const auto gone = std::move(receiver); }
    // The receiver's end wakes the sender once more, and the value still waiting is dropped, so
    // the count waiting falls to 0.
    EXPECT_EQ(wakes, 3);
    EXPECT_EQ(sender.waiting(), 0U);
}

TEST(ChannelTest, SenderWakerStopsOnceCleared) {
    auto [sender, receiver] = make_channel<int>();
    int wakes = 0;
    sender.set_waker([&wakes] { ++wakes; });
    ASSERT_TRUE(sender.send(1));
    // An empty function clears the waker, so neither the later take nor the receiver's end runs
    // it.
    sender.set_waker({});
    (void)receiver.take_all();
    { [[maybe_unused]] const auto gone = std::move(receiver); }
    EXPECT_EQ(wakes, 0);
}

TEST(ChannelTest, WakerRunsOnEverySendAndWhenTheSenderGoesUntilCleared) {
    int wakes = 0;
    // The function given to `make_channel` becomes the receiver's waker and runs on every send.
    auto [sender, receiver] = make_channel<int>([&wakes] { ++wakes; });
    ASSERT_TRUE(sender.send(1));
    ASSERT_TRUE(sender.send(2));
    EXPECT_EQ(wakes, 2);

    int later_wakes = 0;
    // Setting a new waker replaces the old one, which no longer runs.
    receiver.set_waker([&later_wakes] { ++later_wakes; });
    ASSERT_TRUE(sender.send(3));
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(later_wakes, 1);

    receiver.set_waker({});
    ASSERT_TRUE(sender.send(4));
    { [[maybe_unused]] const auto gone = std::move(sender); }
    // Once cleared, neither the send nor the sender's end runs the waker.
    EXPECT_EQ(later_wakes, 1);
}

TEST(ChannelTest, SenderGoingWakesTheReceiver) {
    int wakes = 0;
    auto [sender, receiver] = make_channel<int>([&wakes] { ++wakes; });
    { [[maybe_unused]] const auto gone = std::move(sender); }
    // The sender's end runs the receiver's waker, even when nothing was ever sent.
    EXPECT_EQ(wakes, 1);
}

// Values that nobody will read are released with the receiver, not kept until the sender goes.
TEST(ChannelTest, ReceiverGoingReleasesTheWaitingValues) {
    auto [sender, receiver] = make_channel<std::shared_ptr<int>>();
    auto value = std::make_shared<int>(7);
    ASSERT_TRUE(sender.send(value));
    // One count is the test's, the other the copy waiting in the channel.
    EXPECT_EQ(value.use_count(), 2);
    { [[maybe_unused]] const auto gone = std::move(receiver); }
    // The waiting copy is released when the receiver goes, though the sender still exists.
    EXPECT_EQ(value.use_count(), 1);
}

TEST(ChannelTest, MovedFromEndsDoNotCloseTheChannel) {
    auto [sender, receiver] = make_channel<int>();
    // The moved-from ends stay alive until the test's end; they must not count as a closed end.
    Sender<int> moved_sender = std::move(sender);
    Receiver<int> moved_receiver = std::move(receiver);
    ASSERT_TRUE(moved_sender.send(5));
    EXPECT_EQ(moved_receiver.try_receive(), 5);
}

// One thread sends while another takes: nothing is lost, duplicated or reordered.
TEST(ChannelTest, ValuesCrossThreadsInOrder) {
    constexpr int COUNT = 20'000;
    std::atomic<int> wakes = 0;
    auto [sender, receiver] = make_channel<int>([&wakes] { wakes.fetch_add(1); });
    // The sender is moved into the producer thread, so the thread's end closes the channel. An
    // `ASSERT` in there only leaves the lambda.
    std::thread producer([s = std::move(sender)]() mutable {
        for (int i = 0; i < COUNT; ++i) {
            ASSERT_TRUE(s.send(i));
        }
    });
    std::vector<int> received;
    while (true) {
        // Polls with `take_all` until a batch reports the end; the batch that reports it may still
        // carry values.
        auto batch = receiver.take_all();
        received.insert(received.end(), batch.values.begin(), batch.values.end());
        if (batch.disconnected) {
            break;
        }
        // Yields the CPU between polls so the producer keeps running.
        std::this_thread::yield();
    }
    producer.join();
    ASSERT_EQ(received.size(), static_cast<std::size_t>(COUNT));
    for (int i = 0; i < COUNT; ++i) {
        ASSERT_EQ(received[static_cast<std::size_t>(i)], i);
    }
    // One wake per send plus one for the sender's end: 20,001.
    EXPECT_EQ(wakes.load(), COUNT + 1);
}

} // namespace
} // namespace client::net
