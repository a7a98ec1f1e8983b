#include "platform/StopToken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace corvanta {
namespace {

using namespace std::chrono_literals;

// A stop that arrives while a pause is ending races the waker's unregistering with the waker's
// run on the stopping thread. Each round must end: a missed wake-up there leaves the worker
// waiting for ever on a callback that has long finished.
TEST(StopTokenTest, AStopRacingTheEndOfAPauseNeverLeavesTheWorkerWaiting) {
    for (int round = 0; round < 300; ++round) {
        // Shared with the worker, which is left behind if it hangs so that the test can fail.
        struct Round {
            StopSource source;
            std::atomic<bool> waiting{false};
            std::promise<void> ended;
        };
        auto shared = std::make_shared<Round>();
        std::future<void> ended = shared->ended.get_future();
        std::thread([shared, pause = std::chrono::milliseconds(round % 3)] {
            shared->waiting = true;
            shared->source.Token().SleepFor(pause);
            shared->ended.set_value();
        }).detach();
        while (!shared->waiting) std::this_thread::yield();
        shared->source.RequestStop();
        ASSERT_EQ(ended.wait_for(20s), std::future_status::ready) << "the worker still waits, round " << round;
    }
}

// A callback runs once: on the stopping thread, or at once when the stop came first; and a
// callback that is gone by the stop never runs.
TEST(StopTokenTest, CallbacksRunOnceOnStopAndNotAfterTheyAreGone) {
    StopSource source;
    int early = 0, gone = 0, late = 0;
    {
        StopCallback dropped(source.Token(), [&] { ++gone; });
    }
    StopCallback registered(source.Token(), [&] { ++early; });
    source.RequestStop();
    source.RequestStop();
    StopCallback afterwards(source.Token(), [&] { ++late; });
    EXPECT_EQ(early, 1);
    EXPECT_EQ(gone, 0);
    EXPECT_EQ(late, 1);
    StopCallback never(StopToken(), [&] { ++late; });
    EXPECT_EQ(late, 1);
    EXPECT_FALSE(StopToken().StopRequested());
    EXPECT_TRUE(StopToken().SleepFor(1ms));
}

}  // namespace
}  // namespace corvanta
