/*
 * Pauses the calling thread in a nested event loop until a timer fires or its current stop token
 * is set, so other handlers can run before the pause returns.
 */
#include "app/UiDelay.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "platform/Delay.h"
#include "platform/StopToken.h"

namespace corvanta {

namespace {
void WaitInEventLoop(std::chrono::milliseconds wait) {
    const StopToken token = CurrentStopToken();
    // QTimer counts in int milliseconds; longer waits run in several legs.
    constexpr std::chrono::milliseconds kLongestLeg{std::numeric_limits<int>::max()};
    while (wait.count() > 0 && !token.StopRequested()) {
        // For example, 3,000,000,000 ms runs as 2,147,483,647 and then 852,516,353.
        const auto leg = std::min(wait, kLongestLeg);
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // A stop may come from another thread, so the quit is queued; posted before exec starts,
        // it still ends the loop, where a direct quit would be lost.
        const StopCallback onStop(
            token, [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
        if (token.StopRequested()) return;
        timer.start(leg);
        loop.exec();
        if (timer.isActive()) return;  // ended by a stop
        wait -= leg;
    }
}
}  // namespace

void InstallUiDelayHandler() { SetThreadDelayHandler(WaitInEventLoop); }

}  // namespace corvanta
