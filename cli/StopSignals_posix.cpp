#include "cli/StopSignals.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace corvanta::cli {

StopOnSignal::StopOnSignal(MemoryWindow& window, StopSource& source) {
    watcher_ = std::thread([this, &window, &source] {
        const sigset_t signals = StopSignals();
        int received = 0;
        sigwait(&signals, &received);
        if (finished_) return;
        if (!armed_) Abort(received);
        // A second signal that came with the first (two quick Ctrl-C, or SIGINT and SIGTERM
        // from a supervisor) ends the program now; stopping first would let a short run finish
        // and replace the file before the second one is looked at.
        if (const int second = PendingStopSignal(signals); second != 0) Abort(second);
        window.Stop(source);
        sigwait(&signals, &received);
        if (!finished_) Abort(received);
    });
}

int StopOnSignal::PendingStopSignal(const sigset_t& watched) {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0) return 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (sigismember(&watched, signal) == 1 && sigismember(&pending, signal) == 1) return signal;
    }
    return 0;
}

void StopOnSignal::Abort(int signal) {
    // Whatever is being written stays unfinished, and the file it was meant to replace keeps
    // its old content.
    {
        const std::lock_guard lock(mutex_);
        for (const auto& temporary : temporaries_) unlink(temporary.c_str());
    }
    std::fputs("corvanta: interrupted; the output file was left as it was\n", stderr);
    std::_Exit(128 + signal);
}

StopOnSignal::~StopOnSignal() {
    // The run is over: wake the watcher, whichever wait it is in, with a signal aimed at it
    // alone. The signal is blocked in every thread and the watcher waits for it in sigwait: it
    // ends that wait, it cannot end the process.
    finished_ = true;
    pthread_kill(watcher_.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
    watcher_.join();
}

void StopOnSignal::RemoveOnAbort(const std::filesystem::path& temporary) {
    if (temporary.empty()) return;
    const std::lock_guard lock(mutex_);
    temporaries_.push_back(temporary);
}

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

void BlockStopSignals() {
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace corvanta::cli
