#pragma once
// Ctrl-C, SIGTERM and SIGHUP (on Windows: Ctrl-C, Ctrl-Break and closing the console) stop a
// command-line run the way the window's stop button does: the rows so far are kept and written
// out. A second one ends the program at once, leaving the output file as it was before the run
// (the run's temporary file is removed). Outside a run (reading the inputs from a terminal,
// asking for confirmation) the first one ends the program: there is nothing to keep.
//
// POSIX: every thread has the three signals blocked (BlockStopSignals at the start of main), so
// only the watcher's sigwait sees them. Windows: the console control handler queues its events
// for the watcher.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/MemoryWindow.h"
#include "platform/StopToken.h"

namespace corvanta::cli {

class StopOnSignal {
public:
    StopOnSignal(MemoryWindow& window, StopSource& source);
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    // A temporary file that a second signal removes before the program ends.
    void RemoveOnAbort(const std::filesystem::path& temporary);
    // From here on a signal stops the run (and only a second one ends the program), until
    // Disarm.
    void Arm() { armed_ = true; }
    void Disarm() { armed_ = false; }

private:
    // The watcher's course, given the system's wait: `next` blocks until a stop arrives (its
    // signal number) or the run is over; `pending` takes one that has already arrived, else 0.
    template <typename Next, typename Pending>
    void Watch(MemoryWindow& window, StopSource& source, Next next, Pending pending) {
        int received = next();
        if (finished_) return;
        if (!armed_) Abort(received);
        // A second stop that came with the first (two quick Ctrl-C, or SIGINT and SIGTERM from a
        // supervisor) ends the program now; stopping first would let a short run finish and
        // replace the file before the second one is looked at.
        if (const int second = pending(); second != 0) Abort(second);
        window.Stop(source);
        received = next();
        if (!finished_) Abort(received);
    }
    [[noreturn]] void Abort(int signal);

    std::atomic<bool> finished_{false};
    std::atomic<bool> armed_{false};
    std::mutex mutex_;
    std::vector<std::filesystem::path> temporaries_;
    std::thread watcher_;
};

// Makes the stop signals wait for a watcher: call first thing in main, before any thread
// exists (POSIX: blocks them in every thread; Windows: installs the console handler).
void BlockStopSignals();
// "corvanta sim" ends on a hang-up as any program does.
void UnblockHangUp();

}  // namespace corvanta::cli
