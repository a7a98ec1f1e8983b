#pragma once
#include <string>
#include <vector>

namespace corvanta::cli {

// "corvanta sim": the platform simulator until SIGINT or SIGTERM.
int RunSimCommand(const std::vector<std::string>& words);

}  // namespace corvanta::cli
