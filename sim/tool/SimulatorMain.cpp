/*
 * Hands the command line, without argv[0], to the simulator program.
 */
#include <string>
#include <vector>

#include "sim/tool/SimulatorProgram.h"

int main(int argc, char** argv) {
    return corvanta::sim::RunSimulatorProgram(std::vector<std::string>(argv + 1, argv + argc), "corvanta-sim");
}
