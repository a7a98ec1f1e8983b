#include "app/WindowBridge.h"

#include <QThread>

#include "app/ListModel.h"
#include "platform/ControlNames.h"

namespace corvanta {

namespace {
// Rows applied per turn of the event loop while workers write faster than the window draws;
// small enough that one turn stays far below the 50 ms a user notices.
constexpr size_t kWritesPerTurn = 1000;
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
        schedule = !flushScheduled_;
        flushScheduled_ = true;
    }
    if (schedule) RunOnUi([this] { FlushSome(kWritesPerTurn); });
}

void WindowBridge::Flush() { FlushSome(0); }

void WindowBridge::FlushSome(size_t limit) {
    std::vector<Pending> batch;
    bool more = false;
    {
        std::lock_guard lock(mutex_);
        const size_t count = limit == 0 ? pending_.size() : std::min(limit, pending_.size());
        batch.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            batch.push_back(std::move(pending_.front()));
            pending_.pop_front();
        }
        more = !pending_.empty();
        // A partial turn schedules the next one itself; a full flush leaves a scheduled turn be.
        if (limit != 0) flushScheduled_ = more;
    }
    Apply(batch);
    if (limit != 0 && more) RunOnUi([this] { FlushSome(kWritesPerTurn); });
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
