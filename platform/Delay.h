#pragma once
// The pause that workers make between requests.
#include <chrono>
#include <functional>

namespace corvanta {

// Waits interval × unit milliseconds (unit 0 ms, 1 s, 2 min, 3 h; any other value is the
// multiplier itself) and returns true. A zero or negative product returns at once; a stop of
// the thread's current work ends the wait at once. Never spins.
bool Delay(long long interval, long long unit = 0);

// A thread that owns windows installs a handler that waits while it keeps dispatching its
// events; other threads sleep on their stop token.
using DelayHandler = std::function<void(std::chrono::milliseconds)>;
void SetThreadDelayHandler(DelayHandler handler);

}  // namespace corvanta
