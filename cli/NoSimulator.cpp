/*
 * Answers for the simulator in a build without it: the sim command returns 2, and StartDemo
 * returns null with a message in *error.
 */
#include <iostream>

#include "cli/SimCommand.h"

namespace corvanta::cli {

namespace {
constexpr const char* kNotAvailable = "the built-in simulator is not available in this build";
}

int RunSimCommand(const std::vector<std::string>&) {
    std::cerr << "corvanta: sim: " << kNotAvailable << "\n";
    return 2;
}

std::shared_ptr<void> StartDemo(Environment&, bool, std::string* error) {
    *error = std::string("--demo: ") + kNotAvailable;
    return nullptr;
}

}  // namespace corvanta::cli
