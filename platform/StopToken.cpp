#include "platform/StopToken.h"

namespace corvanta {

class StopState {
public:
    void Request() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }
    bool Requested() const {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    bool SleepFor(std::chrono::milliseconds duration) {
        std::unique_lock lock(mutex_);
        return !changed_.wait_for(lock, duration, [this] { return stopped_; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
};

bool StopToken::StopRequested() const { return state_ && state_->Requested(); }

bool StopToken::SleepFor(std::chrono::milliseconds duration) const {
    if (duration.count() <= 0) return !StopRequested();
    if (!state_) {
        // Nobody can stop this sleep: a plain timed wait, no spinning.
        std::mutex m;
        std::condition_variable never;
        std::unique_lock lock(m);
        never.wait_for(lock, duration, [] { return false; });
        return true;
    }
    return state_->SleepFor(duration);
}

StopSource::StopSource() : state_(std::make_shared<StopState>()) {}
void StopSource::RequestStop() { state_->Request(); }
bool StopSource::StopRequested() const { return state_->Requested(); }

namespace {
thread_local StopToken currentToken;
}

StopToken CurrentStopToken() { return currentToken; }

ScopedStopToken::ScopedStopToken(StopToken token) : previous_(currentToken) {
    currentToken = std::move(token);
}
ScopedStopToken::~ScopedStopToken() { currentToken = std::move(previous_); }

}  // namespace corvanta
