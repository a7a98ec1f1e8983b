#include <pthread.h>

#include <csignal>

#include "cli/StopSignals.h"

namespace corvanta::cli {

namespace {

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

int PendingStopSignal(const sigset_t& watched) {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0) return 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (sigismember(&watched, signal) == 1 && sigismember(&pending, signal) == 1) return signal;
    }
    return 0;
}

}  // namespace

StopOnSignal::StopOnSignal(MemoryWindow& window, StopSource& source) {
    watcher_ = std::thread([this, &window, &source] {
        const sigset_t signals = StopSignals();
        Watch(
            window, source,
            [&signals] {
                int received = 0;
                sigwait(&signals, &received);
                return received;
            },
            [&signals] { return PendingStopSignal(signals); });
    });
}

StopOnSignal::~StopOnSignal() {
    // The run is over: wake the watcher, whichever wait it is in, with a signal aimed at it
    // alone. The signal is blocked in every thread and the watcher waits for it in sigwait: it
    // ends that wait, it cannot end the process.
    finished_ = true;
    pthread_kill(watcher_.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
    watcher_.join();
}

void BlockStopSignals() {
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A file size limit then fails the write (EFBIG), which the output reports and rescues from,
    // instead of ending the program with a partial temporary file.
    std::signal(SIGXFSZ, SIG_IGN);
}

void UnblockHangUp() {
    sigset_t hangUp;
    sigemptyset(&hangUp);
    sigaddset(&hangUp, SIGHUP);
    pthread_sigmask(SIG_UNBLOCK, &hangUp, nullptr);
}

}  // namespace corvanta::cli
