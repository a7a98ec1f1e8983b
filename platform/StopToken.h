#pragma once
// Cooperative stop for workers. A stop click sets the source; the worker's requests, pauses
// and window writes all look at the token, so nothing new starts once the stop is handled.
// Built on std::stop_source, so code that must be woken (a blocking poll) can register a
// std::stop_callback on Std().
#include <chrono>
#include <stop_token>

namespace corvanta {

class StopToken {
public:
    StopToken() = default;  // a token that is never stopped
    explicit StopToken(std::stop_token token) : token_(std::move(token)) {}
    bool StopRequested() const { return token_.stop_requested(); }
    // Sleeps up to `duration` without spinning; returns false as soon as a stop arrives
    // (at once when it had already arrived), true when the whole duration passed.
    bool SleepFor(std::chrono::milliseconds duration) const;
    const std::stop_token& Std() const { return token_; }

private:
    std::stop_token token_;
};

class StopSource {
public:
    void RequestStop() { source_.request_stop(); }
    bool StopRequested() const { return source_.stop_requested(); }
    StopToken Token() const { return StopToken(source_.get_token()); }

private:
    std::stop_source source_;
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
