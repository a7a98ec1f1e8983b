#pragma once
// The built-in simulator's two uses on the command line: "corvanta sim" and --demo. A build
// without the simulator (the Windows build: its HTTPS server needs OpenSSL) says so instead.
#include <memory>
#include <string>
#include <vector>

#include "cli/CollectorCommands.h"

namespace corvanta::cli {

// "corvanta sim": the platform simulator until SIGINT or SIGTERM.
int RunSimCommand(const std::vector<std::string>& words);

// Demo mode: starts the simulator in this process and points `environment` at it (and, for the
// store commands, logs the simulated merchant in). The simulator runs while the returned handle
// lives; null with *error when it did not start.
std::shared_ptr<void> StartDemo(Environment& environment, bool store, std::string* error);

}  // namespace corvanta::cli
