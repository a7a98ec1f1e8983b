#pragma once
namespace corvanta {

// Called at start-up when the program runs with --demo, before the main window is created:
// points the features at the built-in simulator instead of the platform.
void StartDemoMode();

}  // namespace corvanta
