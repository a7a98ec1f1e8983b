#pragma once
// Cooperative stop for workers. A stop click sets the source; the worker's requests, pauses
// and window writes all look at the token, so nothing new starts once the stop is handled.
// Code that must be woken (a blocking poll, a wait) registers a StopCallback.
//
// The stop state is ours rather than std::stop_source's: in the MinGW build the standard
// library's stop_callback waits for a callback running on another thread through a semaphore
// whose wake-up can be lost, so a worker whose pause ended as a stop arrived waited for ever.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace corvanta {

namespace detail {
struct StopState;
}

class StopToken {
public:
    StopToken() = default;  // a token that is never stopped
    bool StopRequested() const;
    // Sleeps up to `duration` without spinning; returns false as soon as a stop arrives
    // (at once when it had already arrived), true when the whole duration passed.
    bool SleepFor(std::chrono::milliseconds duration) const;

private:
    friend class StopSource;
    friend class StopCallback;
    explicit StopToken(std::shared_ptr<detail::StopState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::StopState> state_;
};

class StopSource {
public:
    StopSource();
    // The first call runs every registered callback on this thread, then returns.
    void RequestStop();
    bool StopRequested() const;
    StopToken Token() const { return StopToken(state_); }

private:
    std::shared_ptr<detail::StopState> state_;
};

// Runs `wake` once when the token's stop is requested: on the stopping thread, or at once on
// this one when the stop came first; never for a token that cannot stop. When the callback is
// destroyed, `wake` is not running and will not run, so it may use what the caller destroys next.
// `wake` must not throw.
class StopCallback {
public:
    StopCallback(const StopToken& token, std::function<void()> wake);
    ~StopCallback();
    StopCallback(const StopCallback&) = delete;
    StopCallback& operator=(const StopCallback&) = delete;

private:
    std::shared_ptr<detail::StopState> state_;
    std::uint64_t id_ = 0;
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
