#include "cli/SimCommand.h"

#include "sim/tool/SimulatorProgram.h"

namespace corvanta::cli {

int RunSimCommand(const std::vector<std::string>& words) { return sim::RunSimulatorProgram(words, "corvanta sim"); }

}  // namespace corvanta::cli
