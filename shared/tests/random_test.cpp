/*
 * Tests the per-thread RandomSource that thread_source returns. Seeding must replay the same
 * draws, and one thread's seed must not reach another thread. uniform_int must stay within its
 * inclusive bounds with roughly even counts, chance must clamp its probability, and choose must
 * pick each item about equally often. Each test seeds its thread first, so the counts checked are
 * the same on every run.
 */
#include <shared/random.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

namespace shared::random {
namespace {

// Draws 96 values from all three methods in turn, so the seed must fix each of them, not just one.
std::vector<std::uint64_t> draw_sequence(std::uint64_t seed) {
    seed_thread_source(seed);
    RandomSource& source = thread_source();
    std::vector<std::uint64_t> values;
    for (int i = 0; i < 32; ++i) {
        values.push_back(source.uniform_int(0, 1'000'000));
        values.push_back(source.coin() ? 1U : 0U);
        values.push_back(source.chance(0.5) ? 1U : 0U);
    }
    return values;
}

TEST(RandomSourceTest, SeedingReplaysTheSameDraws) {
    EXPECT_EQ(draw_sequence(42), draw_sequence(42));
    // A different seed must give a different sequence, or the first check would pass on a source
    // that ignored the seed.
    EXPECT_NE(draw_sequence(42), draw_sequence(43));
}

TEST(RandomSourceTest, EachThreadHasItsOwnGenerator) {
    const auto seeded = draw_sequence(7);
    std::vector<std::uint64_t> replayed;
    std::vector<std::uint64_t> unseeded;
    // The new thread seeds its own source with 7 and must repeat this thread's draws.
    std::thread([&] { replayed = draw_sequence(7); }).join();
    seed_thread_source(7);
    // This thread draws without seeding. The main thread's seed of 7 just before must not carry
    // over to it.
    std::thread([&] {
        RandomSource& source = thread_source();
        for (int i = 0; i < 32; ++i) {
            unseeded.push_back(source.uniform_int(0, 1'000'000));
            unseeded.push_back(source.coin() ? 1U : 0U);
            unseeded.push_back(source.chance(0.5) ? 1U : 0U);
        }
    }).join();
    EXPECT_EQ(replayed, seeded);
    EXPECT_NE(unseeded, seeded); // the seed of this thread did not reach the other one
}

// 3000 draws over three values give 1000 each on average, and each count must lie within 150 of
// that.
TEST(RandomSourceTest, UniformIntCoversItsWholeRangeAndNothingElse) {
    seed_thread_source(1);
    RandomSource& source = thread_source();
    std::array<int, 3> seen{};
    for (int i = 0; i < 3000; ++i) {
        const std::uint64_t v = source.uniform_int(3, 5);
        ASSERT_GE(v, 3U);
        ASSERT_LE(v, 5U);
        ++seen[v - 3];
    }
    for (const int n : seen) {
        EXPECT_NEAR(n, 1000, 150);
    }
    // A range of one value must return that value.
    EXPECT_EQ(source.uniform_int(9, 9), 9U);
    const auto max = std::numeric_limits<std::uint64_t>::max();
    // A range ending at the largest uint64_t must stay in bounds, where hi + 1 would wrap to zero.
    EXPECT_GE(source.uniform_int(max - 1, max), max - 1);
}

TEST(RandomSourceTest, CoinsComeUpWithTheirProbability) {
    seed_thread_source(2);
    RandomSource& source = thread_source();
    constexpr int draws = 20000;
    struct Row {
        double probability;
        double expected;
    };
    // Probabilities below 0 act as 0 and above 1 act as 1. NaN must never come up true.
    for (const Row row : {Row{0.7, 0.7}, Row{0.5, 0.5}, Row{0.0, 0.0}, Row{1.0, 1.0},
                          Row{-0.5, 0.0}, Row{3.0, 1.0}, Row{std::nan(""), 0.0}}) {
        SCOPED_TRACE(row.probability);
        int heads = 0;
        for (int i = 0; i < draws; ++i) {
            heads += source.chance(row.probability) ? 1 : 0;
        }
        // Four standard deviations of the binomial count at most (about 0.013 here).
        EXPECT_NEAR(heads / double{draws}, row.expected, 0.015);
    }
    int heads = 0;
    for (int i = 0; i < draws; ++i) {
        heads += source.coin() ? 1 : 0;
    }
    EXPECT_NEAR(heads / double{draws}, 0.5, 0.015);
}

TEST(RandomSourceTest, ChooseIsUniformOverTheItems) {
    seed_thread_source(3);
    const std::vector<char> items = {'a', 'b', 'c', 'd'};
    std::array<int, 4> seen{};
    for (int i = 0; i < 8000; ++i) {
        // Subtracting 'a' maps the chosen char to index 0 to 3. 8000 draws over four items give
        // 2000 each, within 180.
        ++seen[static_cast<std::size_t>(choose(thread_source(), items) - 'a')];
    }
    for (const int n : seen) {
        EXPECT_NEAR(n, 2000, 180);
    }
    const std::array<int, 1> single = {17};
    // A one-item container must always give that item.
    EXPECT_EQ(choose(thread_source(), single), 17);
}

} // namespace
} // namespace shared::random
