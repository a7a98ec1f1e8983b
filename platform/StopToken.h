#pragma once
// Cooperative stop for workers. A stop click sets the source; the worker's requests, pauses
// and window writes all look at the token, so nothing new starts once the stop is handled.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace corvanta {

class StopState;

class StopToken {
public:
    StopToken() = default;  // a token that is never stopped
    bool StopRequested() const;
    // Sleeps up to `duration`; returns false at once when a stop arrives first (or had arrived).
    bool SleepFor(std::chrono::milliseconds duration) const;

private:
    friend class StopSource;
    explicit StopToken(std::shared_ptr<StopState> state) : state_(std::move(state)) {}
    std::shared_ptr<StopState> state_;
};

class StopSource {
public:
    StopSource();
    void RequestStop();
    bool StopRequested() const;
    StopToken Token() const { return StopToken(state_); }

private:
    std::shared_ptr<StopState> state_;
};

// The token of the work running on this thread; requests and pauses consult it.
StopToken CurrentStopToken();

// Installs `token` as this thread's current token for the lifetime of the guard.
class ScopedStopToken {
public:
    explicit ScopedStopToken(StopToken token);
    ~ScopedStopToken();
    ScopedStopToken(const ScopedStopToken&) = delete;
    ScopedStopToken& operator=(const ScopedStopToken&) = delete;

private:
    StopToken previous_;
};

}  // namespace corvanta
