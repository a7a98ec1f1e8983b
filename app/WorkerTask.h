#pragma once
// A feature button and the background runs it starts. Stopping is cooperative: a stop click
// stops the run's token (its requests, pauses and window writes all watch it) and shows the
// idle caption at once; the thread winds down by itself and is joined later, never killed.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/FeatureHandlers.h"
#include "platform/StopToken.h"

class QAbstractButton;

namespace corvanta {

class WindowBridge;

class WorkerTask : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        Toggle,      // a click while running stops the run; the caption reads "停止" meanwhile
        Single,      // a click while running does nothing; the caption never changes
        EveryClick,  // every click starts one more run
        Busy,        // the button is disabled and reads "请稍后.." while the run lasts
    };

    // `routine` is asked for the worker at every start, so features may be registered late.
    WorkerTask(WindowBridge& bridge, QAbstractButton& button, Mode mode, std::function<WorkerRoutine()> routine,
               QObject* parent = nullptr);
    ~WorkerTask() override;

    void Click();
    // The last run started by a click is still going and was not stopped.
    bool Running() const;
    // Stops every run; with `wait`, also waits until their threads have ended.
    void StopAll(bool wait);
    const QString& IdleCaption() const { return idleCaption_; }
    // Stops every run and shows the idle caption, as a stop click does (a run refused by
    // something other than the user, such as a journal that cannot be written).
    void Stop();

    // `starting` is asked on the UI thread before each run: false leaves the button idle and
    // starts nothing. `ended` hears of every run that started, once, on the UI thread, after its
    // thread has ended: whether it was stopped or went to its end by itself.
    void SetRunHooks(std::function<bool()> starting, std::function<void(bool stopped)> ended);
    // Asked on the UI thread before each run, ahead of the `starting` hook: false starts nothing.
    void SetStartCheck(std::function<bool()> check) { check_ = std::move(check); }

private:
    struct Run {
        StopSource source;
        std::thread thread;
        std::atomic<bool> done{false};
        bool reported = false;  // `ended` has heard of it
    };
    void Report(Run& run);
    void Start();
    void Finished(const std::shared_ptr<Run>& run);
    void JoinEnded();

    WindowBridge& bridge_;
    QAbstractButton& button_;
    Mode mode_;
    std::function<WorkerRoutine()> routine_;
    QString idleCaption_;
    std::vector<std::shared_ptr<Run>> runs_;
    std::shared_ptr<Run> last_;
    // A click on the idle caption while the last run still winds up: a new run once it has ended.
    bool startAfterLast_ = false;
    std::function<bool()> check_;
    std::function<bool()> starting_;
    std::function<void(bool)> ended_;
};

}  // namespace corvanta
