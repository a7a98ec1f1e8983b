#include "app/WorkerTask.h"

#include <QAbstractButton>
#include <cstdio>
#include <system_error>
#include <utility>

#include "app/GuiWindowPort.h"
#include "app/WindowBridge.h"

namespace corvanta {

namespace {
const QString kStopCaption = QStringLiteral("停止");
const QString kBusyCaption = QStringLiteral("请稍后..");
}  // namespace

WorkerTask::WorkerTask(WindowBridge& bridge, QAbstractButton& button, Mode mode, std::function<WorkerRoutine()> routine,
                       QObject* parent)
    : QObject(parent),
      bridge_(bridge),
      button_(button),
      mode_(mode),
      routine_(std::move(routine)),
      idleCaption_(button.text()) {}

WorkerTask::~WorkerTask() {
    // The owners of the hooks may be gone by now.
    check_ = nullptr;
    starting_ = nullptr;
    ended_ = nullptr;
    StopAll(true);
}

void WorkerTask::SetRunHooks(std::function<bool()> starting, std::function<void(bool stopped)> ended) {
    starting_ = std::move(starting);
    ended_ = std::move(ended);
}

void WorkerTask::Report(Run& run) {
    if (run.reported) return;
    run.reported = true;
    if (ended_) ended_(run.source.StopRequested());
}

void WorkerTask::Stop() {
    startAfterLast_ = false;
    StopAll(false);
    if (mode_ == Mode::Toggle) button_.setText(idleCaption_);
}

bool WorkerTask::Running() const { return last_ && !last_->done && !last_->source.StopRequested(); }

void WorkerTask::Click() {
    JoinEnded();
    switch (mode_) {
        case Mode::Toggle:
            if (Running() && button_.text() == idleCaption_) {
                // The worker has shown its end (it puts the caption back itself) and is winding
                // up: the click the user sees as a start is one, once that run has ended.
                startAfterLast_ = true;
                return;
            }
            if (Running()) {
                last_->source.RequestStop();
                button_.setText(idleCaption_);
                return;
            }
            break;
        case Mode::Single:
        case Mode::Busy:
            if (Running()) return;
            break;
        case Mode::EveryClick:
            break;
    }
    Start();
}

void WorkerTask::Start() {
    if (check_ && !check_()) return;
    if (starting_ && !starting_()) return;
    auto run = std::make_shared<Run>();
    WorkerRoutine routine = routine_ ? routine_() : WorkerRoutine();
    try {
        run->thread = std::thread([this, run, routine = std::move(routine)] {
            {
                const StopToken token = run->source.Token();
                ScopedStopToken current(token);
                GuiWindowPort port(bridge_, token);
                try {
                    if (routine) routine(port);
                } catch (...) {
                    // A feature's failure ends its run like a natural end; nothing crosses threads.
                    std::fputs("corvanta: a background task ended with an error\n", stderr);
                }
            }
            run->done = true;
            QMetaObject::invokeMethod(
                this, [this, run] { Finished(run); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread: the button stays idle and the next click tries again.
        run->source.RequestStop();
        Report(*run);
        return;
    }
    runs_.push_back(run);
    last_ = run;
    if (mode_ == Mode::Toggle) button_.setText(kStopCaption);
    if (mode_ == Mode::Busy) {
        button_.setEnabled(false);
        button_.setText(kBusyCaption);
    }
}

void WorkerTask::Finished(const std::shared_ptr<Run>& run) {
    JoinEnded();
    Report(*run);
    // A stopped run already shows the idle state; a newer run owns the button.
    if (run != last_ || run->source.StopRequested()) return;
    if (std::exchange(startAfterLast_, false)) {
        Start();
        return;
    }
    if (mode_ == Mode::Toggle) button_.setText(idleCaption_);
    if (mode_ == Mode::Busy) {
        button_.setText(idleCaption_);
        button_.setEnabled(true);
        // Disabling the button moved the focus on, into whatever box came next: it comes back.
        button_.setFocus(Qt::OtherFocusReason);
    }
}

void WorkerTask::JoinEnded() {
    std::erase_if(runs_, [](const std::shared_ptr<Run>& run) {
        if (!run->done) return false;
        if (run->thread.joinable()) run->thread.join();
        return true;
    });
}

void WorkerTask::StopAll(bool wait) {
    for (const auto& run : runs_) run->source.RequestStop();
    if (!wait) return;
    for (const auto& run : runs_) {
        if (run->thread.joinable()) run->thread.join();
    }
    // Their queued end notices may never be delivered (the window is closing): heard now.
    const auto ended = std::move(runs_);
    runs_.clear();
    for (const auto& run : ended) Report(*run);
}

}  // namespace corvanta
