#pragma once
#include <QString>
#include <filesystem>

namespace corvanta {

// Start-up step before the disclaimer gate: loads the browser kit and makes sure the web
// engine's helper process and resources are there. When something is missing it says what and
// which packages to install, in one message box, and answers false: the program then ends
// (exit code 0) before the gate. On success the kit is installed for OpenBrowser.
// On Windows no kit ships yet: a kit that does not load leaves the program running without the
// browser (true), and MissingBrowserReason() then says so for the places that need it.
bool CheckBrowserRuntime();
bool CheckBrowserRuntime(const std::filesystem::path& kitFile);

// Why the program runs without the browser; empty when a kit is installed or none was checked.
QString MissingBrowserReason();

}  // namespace corvanta
