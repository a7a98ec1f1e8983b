#pragma once
#include <filesystem>

namespace corvanta {

// Start-up step before the disclaimer gate: loads the browser kit and makes sure the web
// engine's helper process and resources are there. When something is missing it says what and
// which packages to install, in one message box, and answers false: the program then ends
// (exit code 0) before the gate. On success the kit is installed for OpenBrowser.
bool CheckBrowserRuntime();
bool CheckBrowserRuntime(const std::filesystem::path& kitFile);

}  // namespace corvanta
