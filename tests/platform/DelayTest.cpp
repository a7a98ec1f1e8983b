/*
 * Checks that a wait of zero or less returns at once, that a longer one lasts at least its length,
 * and that a stop request cuts one short. The stop reaches Delay through the current token, which
 * a ScopedStopToken sets for its own lifetime. A thread may also have its waits passed to a
 * handler.
 */
#include "platform/Delay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/StopToken.h"

namespace corvanta {
namespace {

using Clock = std::chrono::steady_clock;

TEST(DelayTest, ZeroAndNegativeReturnAtOnce) {
    const auto start = Clock::now();
    EXPECT_TRUE(Delay(0));
    EXPECT_TRUE(Delay(-5));
    EXPECT_TRUE(Delay(-5, 3));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
}

TEST(DelayTest, ShortDelayWaits) {
    const auto start = Clock::now();
    EXPECT_TRUE(Delay(2, 0));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(2));
}

TEST(DelayTest, StopEndsALongDelayAtOnce) {
    StopSource stop;
    std::thread worker([&] {
        // The scope opens inside the worker, since the wait to be ended runs there.
        const ScopedStopToken scope(stop.Token());
        Delay(1, 3);  // an hour
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it start waiting
    const auto start = Clock::now();
    stop.RequestStop();
    worker.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));

    // A stop that came first makes the next delay return at once too.
    const ScopedStopToken scope(stop.Token());
    EXPECT_TRUE(Delay(10, 2));
}

TEST(DelayTest, HandlerReceivesTheWait) {
    // A plain variable is enough: the worker writes it and the test reads it only after join.
    std::chrono::milliseconds received{0};
    std::thread worker([&] {
        SetThreadDelayHandler([&](std::chrono::milliseconds wait) { received = wait; });
        Delay(3, 1);
        Delay(7, 25);  // any other unit is the multiplier itself
    });
    worker.join();
    // The second call overwrites the first, so this is 7 * 25.
    EXPECT_EQ(received, std::chrono::milliseconds(175));
}

TEST(StopTokenTest, CurrentTokenIsScoped) {
    StopSource outer;
    EXPECT_FALSE(CurrentStopToken().StopRequested());
    {
        const ScopedStopToken scope(outer.Token());
        outer.RequestStop();
        EXPECT_TRUE(CurrentStopToken().StopRequested());
        // False reports that the stop ended the wait.
        EXPECT_FALSE(CurrentStopToken().SleepFor(std::chrono::hours(1)));
    }
    EXPECT_FALSE(CurrentStopToken().StopRequested());
    EXPECT_TRUE(StopToken().SleepFor(std::chrono::milliseconds(1)));
}

}  // namespace
}  // namespace corvanta
