#include "app/WindowBridge.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include "app/ListModel.h"
#include "platform/ControlNames.h"

namespace corvanta {

namespace {
// How long one turn of the event loop may apply workers' writes. Workers can write far faster
// than the window takes rows in, and a turn that applied the whole backlog would freeze the
// window for as long as the backlog is; a starved UI thread would find a longer one every turn.
// A budget in time rather than rows makes a slow or busy machine apply fewer rows per turn.
constexpr std::chrono::nanoseconds kTurnBudget = std::chrono::milliseconds(4);
// The pause after a turn that applied writes, before the next one. Every turn costs the lists a
// new layout and the window a repaint (far more than the rows themselves); without a pause a
// steady trickle of rows would keep the UI thread repainting, and fighting the workers and
// other programs for the processor. A read a worker waits for is answered without it.
constexpr int kTurnPauseMs = 16;
// Writes taken from the queue between looks at the clock.
constexpr size_t kWritesPerLook = 128;
}  // namespace

WindowBridge::WindowBridge(QWidget& window) : QObject(&window), window_(window) {}

WindowBridge::~WindowBridge() = default;

bool WindowBridge::OnUiThread() const { return QThread::currentThread() == thread(); }

void WindowBridge::AddList(const std::string& name, ListModel* model) { lists_[name] = model; }

ListModel* WindowBridge::List(std::string_view name) const {
    const auto found = lists_.find(name);
    return found == lists_.end() ? nullptr : found->second;
}

void WindowBridge::Post(const StopToken& token, std::function<void()> write) {
    Pending pending;
    pending.token = token;
    pending.write = std::move(write);
    Enqueue(std::move(pending));
}

void WindowBridge::PostAppend(const StopToken& token, std::string list, std::vector<std::string> cells, bool numbered) {
    Pending pending;
    pending.token = token;
    pending.list = std::move(list);
    pending.cells = std::move(cells);
    pending.numbered = numbered;
    Enqueue(std::move(pending));
}

void WindowBridge::Enqueue(Pending pending) {
    if (OnUiThread()) {
        Flush();
        std::vector<Pending> one;
        one.push_back(std::move(pending));
        Apply(one);
        return;
    }
    bool post = false;
    {
        std::lock_guard lock(mutex_);
        if (pending.answered) ++readsQueued_;
        post = !turnPosted_ && (!turnTimed_ || pending.answered);
        turnPosted_ = turnPosted_ || post;
        pending_.push_back(std::move(pending));
    }
    if (post) RunOnUi([this] { RunTurn(Turn::Posted); });
}

void WindowBridge::Flush() { ApplyQueued(nullptr); }

void WindowBridge::RunTurn(Turn turn) {
    const bool applied = ApplyQueued(&kTurnBudget);
    bool post = false;
    bool time = false;
    {
        // The turn's flag stays set while it runs, so writes queued meanwhile wait for its end.
        std::lock_guard lock(mutex_);
        (turn == Turn::Posted ? turnPosted_ : turnTimed_) = false;
        if (!pending_.empty() && readsQueued_ > 0) {
            post = !turnPosted_;
            turnPosted_ = true;
        } else if ((applied || !pending_.empty()) && !turnPosted_ && !turnTimed_) {
            // Also when the queue is empty: writes that follow soon wait for the pause.
            time = true;
            turnTimed_ = true;
        }
    }
    if (post) RunOnUi([this] { RunTurn(Turn::Posted); });
    if (time) QTimer::singleShot(kTurnPauseMs, Qt::PreciseTimer, this, [this] { RunTurn(Turn::Timed); });
}

bool WindowBridge::ApplyQueued(const std::chrono::nanoseconds* budget) {
    QElapsedTimer clock;
    clock.start();
    bool applied = false;
    for (;;) {
        std::vector<Pending> batch;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) return applied;
            const size_t count = std::min(kWritesPerLook, pending_.size());
            batch.reserve(count);
            // A read ends the batch: a dialog it opens runs turns of its own, which must find
            // the writes after it still queued, not waiting here.
            while (batch.size() < count) {
                batch.push_back(std::move(pending_.front()));
                pending_.pop_front();
                if (batch.back().answered) {
                    --readsQueued_;
                    break;
                }
            }
        }
        Apply(batch);
        applied = true;
        if (budget != nullptr && clock.nsecsElapsed() >= budget->count()) return applied;
    }
}

void WindowBridge::Apply(std::vector<Pending>& batch) {
    size_t i = 0;
    while (i < batch.size()) {
        Pending& first = batch[i];
        if (first.write) {
            if (!first.token.StopRequested()) first.write();
            ++i;
            continue;
        }
        // Consecutive appends to one list become one insertion.
        std::vector<std::vector<std::string>> rows;
        size_t j = i;
        for (;
             j < batch.size() && !batch[j].write && batch[j].list == first.list && batch[j].numbered == first.numbered;
             ++j) {
            if (!batch[j].token.StopRequested()) rows.push_back(std::move(batch[j].cells));
        }
        if (ListModel* model = List(first.list)) {
            model->AppendRows(std::move(rows), first.numbered);
        } else {
            ReportUnknownControl("GuiWindowPort", first.list, KindName(ControlKind::List));
        }
        i = j;
    }
}

void WindowBridge::RunOnUi(std::function<void()> task) {
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

}  // namespace corvanta
