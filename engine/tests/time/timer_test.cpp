#include <engine/time/timer.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::time::Timer;

struct TimerCase {
    std::string name;
    double duration;
    std::vector<double> ticks;
    double elapsed;
    bool finished;
};

TEST(Timer, TicksUpToItsDurationAndStaysFinished) {
    const std::vector<TimerCase> cases{
        {"fresh", 0.5, {}, 0.0, false},
        {"short of the duration", 0.5, {0.25}, 0.25, false},
        {"exactly the duration", 0.5, {0.25, 0.25}, 0.5, true},
        {"past the duration clamps", 0.5, {0.25, 0.75}, 0.5, true},
        {"stays finished", 0.5, {1.0, 0.0, 0.25}, 0.5, true},
        {"zero duration finishes on the first tick", 0.0, {0.0}, 0.0, true},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Timer timer{c.duration};
        for (const double dt : c.ticks) {
            timer.tick(dt);
        }
        EXPECT_DOUBLE_EQ(timer.elapsed(), c.elapsed);
        EXPECT_EQ(timer.finished(), c.finished);
        EXPECT_DOUBLE_EQ(timer.duration(), c.duration);
    }
}

TEST(Timer, ResetStartsAgainFromZero) {
    Timer timer{0.5};
    timer.tick(0.75);
    timer.reset();
    EXPECT_FALSE(timer.finished());
    EXPECT_DOUBLE_EQ(timer.elapsed(), 0.0);
    timer.tick(0.25);
    EXPECT_FALSE(timer.finished());
    timer.tick(0.25);
    EXPECT_TRUE(timer.finished());
}

TEST(TimerDeath, RefusesANegativeTick) {
    Timer timer{1.0};
    EXPECT_DEATH(timer.tick(-0.1), "backwards");
}

} // namespace
