#include "app/CheckBrowserRuntime.h"

namespace corvanta {

// The embedded browser's runtime check and set-up belong here; until the browser lands there is
// nothing to check and start-up goes on to the gate.
bool CheckBrowserRuntime() { return true; }

}  // namespace corvanta
