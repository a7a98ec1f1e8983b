/*
 * Answers the console questions with isatty, which returns 1 only for a terminal, and copies the
 * arguments unchanged, since nothing here converts them.
 */
#include <unistd.h>

#include "platform/Console.h"

namespace corvanta {

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

const char* EndOfInputKeys() { return "Ctrl-D"; }

void PrepareStandardStreams() {}

}  // namespace corvanta
