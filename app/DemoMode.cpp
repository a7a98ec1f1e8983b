#include "app/DemoMode.h"

namespace corvanta {

// Filled in with the simulator-backed features; until then --demo starts the plain program.
void StartDemoMode() {}

}  // namespace corvanta
