/*
 * Turns an interval and its unit into capped milliseconds, then waits through the calling thread's
 * handler or, where none is set, on its stop token.
 */
#include "platform/Delay.h"

#include <limits>

#include "platform/StopToken.h"
#include "platform/ThreadObject.h"

namespace corvanta {

namespace {
struct ThreadHandler {
    DelayHandler handler;
};
DelayHandler& Handler() { return ThisThreads<ThreadHandler>().handler; }

long long MultiplierOf(long long unit) {
    switch (unit) {
        case 0:
            return 1;
        case 1:
            return 1000;
        case 2:
            return 60000;
        case 3:
            return 3600000;
        default:
            return unit;
    }
}
}  // namespace

void SetThreadDelayHandler(DelayHandler handler) { Handler() = std::move(handler); }

bool Delay(long long interval, long long unit) {
    // 2 with unit 1 gives 2 × 1000 = 2000 ms; floating point keeps a huge product from overflowing
    // a signed integer.
    const long double product = static_cast<long double>(interval) * MultiplierOf(unit);
    if (product <= 0) return true;
    constexpr long long kCapMs = std::numeric_limits<long long>::max() / 2;
    const long double cap = static_cast<long double>(kCapMs);
    // The cap keeps the value within what the cast can represent.
    const std::chrono::milliseconds wait{static_cast<long long>(product < cap ? product : cap)};
    if (const DelayHandler& handler = Handler()) {
        handler(wait);
    } else {
        CurrentStopToken().SleepFor(wait);
    }
    return true;
}

}  // namespace corvanta
