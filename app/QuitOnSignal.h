#pragma once
// SIGTERM, SIGINT and SIGHUP end the desktop program as closing its window does: the runs stop,
// their rows are kept, the journal is closed, and the demo simulator's folder is removed by the
// destructors on the way out of main. The handler only writes a byte to a pipe; the event loop
// reads it and does the rest. (Windows: nothing; the console's close comes as a window close.)
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace corvanta {

class QuitOnSignal : public QObject {
public:
    // `quit` runs on the event loop's thread, once per signal.
    explicit QuitOnSignal(std::function<void()> quit);
    ~QuitOnSignal() override;
    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

    // True once a signal has come (whether or not the event loop has seen it yet).
    static bool Signalled();

private:
    std::function<void()> quit_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace corvanta
