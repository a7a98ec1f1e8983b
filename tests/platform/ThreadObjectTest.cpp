#include "platform/ThreadObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/StopToken.h"

namespace corvanta {
namespace {

std::mutex seenMutex;
std::vector<long> seen;

struct Tracked {
    long value = 0;
    ~Tracked() {
        // Memory the thread gave back is taken and scribbled on first: an object destroyed on
        // freed storage (as MinGW's thread_local objects were) then reports a wrong value.
        std::vector<void*> blocks;
        for (std::size_t size = 8; size <= 512; size += 8) {
            blocks.push_back(std::malloc(size));
            std::memset(blocks.back(), 0x55, size);
        }
        for (void* block : blocks) std::free(block);
        const std::lock_guard lock(seenMutex);
        seen.push_back(value);
    }
};

TEST(ThreadObjectTest, EachThreadsObjectIsItsOwnAndIsDestroyedIntactWhenTheThreadEnds) {
    seen.clear();
    std::vector<long> expected;
    for (long i = 0; i < 6; ++i) {
        std::thread([i] {
            ThisThreads<Tracked>().value = 1000 + i;
            EXPECT_EQ(ThisThreads<Tracked>().value, 1000 + i);
            // A worker's usual thread state, made and left behind as the thread ends.
            StopSource source;
            const ScopedStopToken scoped(source.Token());
        }).join();
        expected.push_back(1000 + i);
        const std::lock_guard lock(seenMutex);
        EXPECT_EQ(seen, expected) << "after thread " << i;
    }
}

}  // namespace
}  // namespace corvanta
