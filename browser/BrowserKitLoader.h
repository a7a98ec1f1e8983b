#pragma once
// Loads the browser kit library at run time. A machine without the web engine then still
// starts the program and learns what is missing, instead of failing in the dynamic loader.
#include <filesystem>
#include <string>

#include "browser/BrowserKit.h"

namespace corvanta {

// $CORVANTA_BROWSER_KIT when set, else the kit library next to the program.
std::filesystem::path DefaultBrowserKitPath();

// The kit of `file`, or nullptr with a Chinese explanation in *error. The library stays loaded
// until the process ends (the engine cannot be taken down and started again), and a second
// call with the same file gives the same kit.
BrowserKit* LoadBrowserKit(const std::filesystem::path& file, std::string* error);

}  // namespace corvanta
