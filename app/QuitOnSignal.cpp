/*
 * Turns termination signals into a call of quit_ on the event loop. The handler sets a flag and
 * writes a byte to a pipe, and a socket notifier on the other end wakes the loop, where ordinary
 * code may run.
 */
#include "app/QuitOnSignal.h"

#include <QSocketNotifier>
#include <atomic>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#endif

namespace corvanta {

namespace {

std::atomic<bool> signalled{false};
#ifndef _WIN32
int pipeEnds[2] = {-1, -1};

void OnSignal(int) {
    signalled = true;
    const char byte = 1;
    // Async-signal-safe; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
}
#endif

}  // namespace

QuitOnSignal::QuitOnSignal(std::function<void()> quit) : quit_(std::move(quit)) {
#ifndef _WIN32
    // Without a pipe no handler is installed, and signals keep their previous effect.
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Empties the non-blocking pipe, so bytes already waiting together lead to one call.
        while (read(pipeEnds[0], bytes, sizeof bytes) > 0) {
        }
        if (quit_) quit_();
    });
    // Installed last, when the pipe the handler writes to is open.
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
#endif
}

QuitOnSignal::~QuitOnSignal() {
#ifndef _WIN32
    // From here on a signal ends the program the usual way.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
    // The notifier goes before the descriptor it watches is closed.
    delete notifier_;
    for (int& end : pipeEnds) {
        if (end >= 0) close(end);
        end = -1;
    }
#endif
}

bool QuitOnSignal::Signalled() { return signalled; }

}  // namespace corvanta
