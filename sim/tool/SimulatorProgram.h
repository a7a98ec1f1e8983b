#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::sim {

// Runs the simulator until SIGINT or SIGTERM with the options in `args` (without the program
// name); `program` names the command in messages. Returns the exit status.
int RunSimulatorProgram(const std::vector<std::string>& args, std::string_view program);

}  // namespace corvanta::sim
