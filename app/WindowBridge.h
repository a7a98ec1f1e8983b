#pragma once
// The meeting point of workers and the main window's widgets. Writes made by workers are
// queued and applied on the UI thread in batches, each turn of the event loop for a bounded
// time; reads wait in the same queue, so a worker always reads what it has written. Work that
// has been stopped loses its queued writes, and its waits for an answer end at once.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/StopToken.h"

namespace corvanta {

class ListModel;

class WindowBridge : public QObject {
    Q_OBJECT
public:
    explicit WindowBridge(QWidget& window);
    ~WindowBridge() override;

    QWidget& Window() const { return window_; }
    bool OnUiThread() const;

    // UI thread only.
    void AddList(const std::string& name, ListModel* model);
    ListModel* List(std::string_view name) const;
    template <typename T>
    T* Control(std::string_view name) const {
        return window_.findChild<T*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }

    // Any thread. Writes keep their order; on the UI thread they apply at once.
    void Post(const StopToken& token, std::function<void()> write);
    void PostAppend(const StopToken& token, std::string list, std::vector<std::string> cells, bool numbered);
    // UI thread: applies every write queued so far.
    void Flush();

    // Runs `read` on the UI thread after the writes queued before it and returns its result;
    // gives `fallback` when the work behind `token` is stopped first. `read` must own what it
    // uses: the caller may have left by the time it runs.
    template <typename R, typename F>
    R Call(const StopToken& token, F read, R fallback);

private:
    struct Pending {
        StopToken token;
        std::function<void()> write;  // empty for an append
        std::string list;
        std::vector<std::string> cells;
        bool numbered = false;
        // A read a worker waits for; it may open a dialog, whose own event loop applies the
        // writes queued after it.
        bool answered = false;
    };
    enum class Turn { Posted, Timed };
    void Enqueue(Pending pending);
    void Apply(std::vector<Pending>& batch);
    // Applies queued writes until none is left; false when there was none.
    bool ApplyQueued(const std::chrono::nanoseconds* budget);
    // One turn of the event loop's share of the queue; schedules the next turn.
    void RunTurn(Turn turn);
    void RunOnUi(std::function<void()> task);

    QWidget& window_;
    std::map<std::string, ListModel*, std::less<>> lists_;
    std::mutex mutex_;
    std::deque<Pending> pending_;
    size_t readsQueued_ = 0;
    bool turnPosted_ = false;  // a turn waits in the event loop's queue
    bool turnTimed_ = false;   // a turn waits for its timer
};

namespace detail {
template <typename R>
struct CallState {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool abandoned = false;
    R value{};
};
}  // namespace detail

template <typename R, typename F>
R WindowBridge::Call(const StopToken& token, F read, R fallback) {
    if (token.StopRequested()) return fallback;
    if (OnUiThread()) {
        Flush();
        return read();
    }
    auto state = std::make_shared<detail::CallState<R>>();
    Pending pending;
    pending.token = token;
    pending.answered = true;
    pending.write = [state, token, read = std::move(read)]() mutable {
        {
            std::lock_guard lock(state->mutex);
            if (state->abandoned || token.StopRequested()) return;
        }
        R value = read();
        {
            std::lock_guard lock(state->mutex);
            if (state->abandoned) return;
            state->value = std::move(value);
            state->done = true;
        }
        state->answered.notify_all();
    };
    Enqueue(std::move(pending));
    // Notified under the mutex, so the wake-up cannot fall between the waiter's look and its wait.
    const StopCallback onStop(token, [&state] {
        const std::lock_guard lock(state->mutex);
        state->answered.notify_all();
    });
    std::unique_lock lock(state->mutex);
    state->answered.wait(lock, [&] { return state->done || token.StopRequested(); });
    if (!state->done) {
        state->abandoned = true;
        return fallback;
    }
    return std::move(state->value);
}

}  // namespace corvanta
