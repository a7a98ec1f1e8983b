#include "platform/StopToken.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ThreadObject.h"

namespace corvanta {

namespace detail {
struct StopState {
    std::atomic<bool> stopped{false};
    std::mutex mutex;
    // Signalled, under the mutex, each time a callback run by the stopping thread has returned.
    std::condition_variable callbackReturned;
    struct Registered {
        std::uint64_t id;
        std::function<void()> wake;
    };
    std::vector<Registered> waiting;  // registered and not run yet
    std::uint64_t lastId = 0;
    std::uint64_t running = 0;  // the callback the stopping thread runs now, 0 when none
    std::thread::id stopper;
};
}  // namespace detail

bool StopToken::StopRequested() const { return state_ && state_->stopped.load(std::memory_order_acquire); }

bool StopToken::SleepFor(std::chrono::milliseconds duration) const {
    if (duration.count() <= 0) return !StopRequested();
    std::mutex mutex;
    std::condition_variable wakeUp;
    // Notified under the mutex, so the wake-up cannot fall between the waiter's look and its wait.
    const StopCallback onStop(*this, [&] {
        const std::lock_guard lock(mutex);
        wakeUp.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        wakeUp.wait_for(lock, duration, [&] { return StopRequested(); });
    }
    return !StopRequested();
}

StopSource::StopSource() : state_(std::make_shared<detail::StopState>()) {}

bool StopSource::StopRequested() const { return state_->stopped.load(std::memory_order_acquire); }

void StopSource::RequestStop() {
    detail::StopState& state = *state_;
    std::unique_lock lock(state.mutex);
    if (state.stopped.load(std::memory_order_relaxed)) return;
    state.stopper = std::this_thread::get_id();
    state.stopped.store(true, std::memory_order_release);
    while (!state.waiting.empty()) {
        detail::StopState::Registered next = std::move(state.waiting.back());
        state.waiting.pop_back();
        state.running = next.id;
        lock.unlock();
        next.wake();
        lock.lock();
        state.running = 0;
        state.callbackReturned.notify_all();
    }
}

StopCallback::StopCallback(const StopToken& token, std::function<void()> wake) : state_(token.state_) {
    if (!state_ || !wake) return;
    {
        const std::lock_guard lock(state_->mutex);
        if (!state_->stopped.load(std::memory_order_relaxed)) {
            id_ = ++state_->lastId;
            state_->waiting.push_back({id_, std::move(wake)});
            return;
        }
    }
    wake();
}

StopCallback::~StopCallback() {
    if (id_ == 0) return;
    std::unique_lock lock(state_->mutex);
    for (auto it = state_->waiting.begin(); it != state_->waiting.end(); ++it) {
        if (it->id == id_) {
            state_->waiting.erase(it);
            return;
        }
    }
    // Taken by the stopping thread: wait until it has returned, unless this is that thread
    // (a callback whose own run ends its registration).
    if (state_->stopper == std::this_thread::get_id()) return;
    state_->callbackReturned.wait(lock, [&] { return state_->running != id_; });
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
