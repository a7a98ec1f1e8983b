#include <windows.h>

#include <condition_variable>
#include <csignal>
#include <deque>

#include "cli/StopSignals.h"

namespace corvanta::cli {

namespace {

// The console's events as the signals the POSIX form reports (exit status 128 + number).
std::mutex eventsMutex;
std::condition_variable eventsArrived;
std::deque<int> events;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    const int signal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    {
        const std::lock_guard lock(eventsMutex);
        events.push_back(signal);
    }
    eventsArrived.notify_all();
    // Closing the console ends the process as soon as this returns; waiting gives the run the
    // few seconds Windows allows to stop and write its rows (the program ends before that).
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(INFINITE);
    return TRUE;
}

int TakeEvent() {
    if (events.empty()) return 0;
    const int signal = events.front();
    events.pop_front();
    return signal;
}

}  // namespace

StopOnSignal::StopOnSignal(MemoryWindow& window, StopSource& source) {
    watcher_ = std::thread([this, &window, &source] {
        Watch(
            window, source,
            [this] {
                std::unique_lock lock(eventsMutex);
                eventsArrived.wait(lock, [this] { return finished_ || !events.empty(); });
                return TakeEvent();
            },
            [] {
                const std::lock_guard lock(eventsMutex);
                return TakeEvent();
            });
    });
}

StopOnSignal::~StopOnSignal() {
    {
        const std::lock_guard lock(eventsMutex);
        finished_ = true;
    }
    eventsArrived.notify_all();
    watcher_.join();
}

void BlockStopSignals() { SetConsoleCtrlHandler(&OnConsoleEvent, TRUE); }

// A console has no hang-up; closing it reaches the handler, which the simulator does not watch.
void UnblockHangUp() { SetConsoleCtrlHandler(&OnConsoleEvent, FALSE); }

}  // namespace corvanta::cli
