#pragma once
// Ctrl-C, SIGTERM and SIGHUP stop a command-line run the way the window's stop button does: the
// rows so far are kept and written out. A second one ends the program at once, leaving the
// output file as it was before the run (the run's temporary file is removed). Outside a run
// (reading the inputs from a terminal, asking for confirmation) the first one ends the program:
// there is nothing to keep.
//
// Every thread has the three signals blocked (BlockStopSignals at the start of main), so only
// the watcher's sigwait sees them.
#include <atomic>
#include <csignal>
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
    static int PendingStopSignal(const sigset_t& watched);
    void Abort(int signal);

    std::atomic<bool> finished_{false};
    std::atomic<bool> armed_{false};
    std::mutex mutex_;
    std::vector<std::filesystem::path> temporaries_;
    std::thread watcher_;
};

// Blocks the stop signals for this thread and every thread started after it; a run then stops
// cleanly on them. Call first thing in main, before any thread exists.
void BlockStopSignals();
sigset_t StopSignals();

}  // namespace corvanta::cli
