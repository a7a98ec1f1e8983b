#pragma once
// The command line's view of its console: whether a person is there, its arguments as UTF-8,
// and standard streams that carry bytes unchanged.
#include <string>
#include <vector>

namespace corvanta {

// A terminal on standard input (ask before acting, say how to end the input) or on standard
// error (draw a progress bar).
bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();

// The arguments after the program's name, in UTF-8. Windows hands main() its arguments in the
// ANSI code page, which loses every character outside it; they are read as UTF-16 there.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// What ends typed input: "Ctrl-D" on POSIX terminals, "Ctrl-Z, Enter" in a Windows console.
const char* EndOfInputKeys();

// The standard streams carry bytes as written: Windows would turn "\n" into "\r\n" (a CSV
// row's own "\r\n" into "\r\r\n") and end input at a 0x1A byte, and its console shows
// output in its own code page unless told to read UTF-8. Elsewhere nothing to do.
void PrepareStandardStreams();

}  // namespace corvanta
