#pragma once
namespace corvanta {

// Start-up step before the disclaimer gate: makes sure the embedded browser can run. False when
// the program must end (the runtime is being installed).
bool CheckBrowserRuntime();

}  // namespace corvanta
