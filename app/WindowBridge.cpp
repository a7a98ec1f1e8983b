#include "app/WindowBridge.h"

#include <QElapsedTimer>
#include <QThread>

#include "app/ListModel.h"
#include "platform/ControlNames.h"

namespace corvanta {

namespace {
// How long one turn of the event loop may apply workers' writes. Workers can write far faster
// than the window takes rows in, and a turn that applied the whole backlog would freeze the
// window for as long as the backlog is; a starved UI thread would find a longer one every turn.
// A budget in time rather than rows makes a slow or busy machine apply fewer rows per turn.
constexpr qint64 kTurnBudgetNs = 8'000'000;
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
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(pending));
        schedule = !turnScheduled_;
        turnScheduled_ = true;
    }
    if (schedule) RunOnUi([this] { ApplyQueued(true); });
}

void WindowBridge::ScheduleTurn() {
    {
        std::lock_guard lock(mutex_);
        if (turnScheduled_ || pending_.empty()) return;
        turnScheduled_ = true;
    }
    RunOnUi([this] { ApplyQueued(true); });
}

void WindowBridge::Flush() { ApplyQueued(false); }

void WindowBridge::ApplyQueued(bool oneTurn) {
    QElapsedTimer clock;
    clock.start();
    if (oneTurn) {
        std::lock_guard lock(mutex_);
        turnScheduled_ = false;
    }
    for (;;) {
        std::vector<Pending> batch;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) return;
            const size_t count = std::min(kWritesPerLook, pending_.size());
            batch.reserve(count);
            // A read ends the batch: a dialog it opens runs turns of its own, which must find
            // the writes after it still queued, not waiting here.
            while (batch.size() < count) {
                batch.push_back(std::move(pending_.front()));
                pending_.pop_front();
                if (batch.back().answered) break;
            }
        }
        Apply(batch);
        if (oneTurn && clock.nsecsElapsed() >= kTurnBudgetNs) break;
    }
    ScheduleTurn();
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
