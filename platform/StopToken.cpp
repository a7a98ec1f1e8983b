#include "platform/StopToken.h"

#include <condition_variable>
#include <mutex>

#include "platform/ThreadObject.h"

namespace corvanta {

bool StopToken::SleepFor(std::chrono::milliseconds duration) const {
    if (duration.count() <= 0) return !StopRequested();
    std::mutex mutex;
    std::condition_variable_any wakeUp;
    std::unique_lock lock(mutex);
    // Nothing notifies but the stop token itself, so the wait ends on stop or time-out only.
    wakeUp.wait_for(lock, token_, duration, [] { return false; });
    return !StopRequested();
}

namespace {
struct CurrentToken {
    StopToken token;
};
StopToken& Current() { return ThisThreads<CurrentToken>().token; }
}  // namespace

StopToken CurrentStopToken() { return Current(); }

ScopedStopToken::ScopedStopToken(StopToken token) : previous_(Current()) { Current() = std::move(token); }
ScopedStopToken::~ScopedStopToken() { Current() = std::move(previous_); }

}  // namespace corvanta
