#pragma once
// Ctrl-C, SIGTERM and SIGHUP stop a command-line run the way the window's stop button does: the
// rows so far are kept and written out. A second one ends the program at once, leaving the
// output file as it was before the run (the run's temporary file is removed).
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

private:
    std::atomic<bool> finished_{false};
    std::mutex mutex_;
    std::vector<std::filesystem::path> temporaries_;
    std::thread watcher_;
};

// Blocks the stop signals for this thread and every thread started after it; a run then stops
// cleanly on them. Call first thing in main, before any thread exists.
void BlockStopSignals();
sigset_t StopSignals();

}  // namespace corvanta::cli
