/*
 * Tells a real console from other character devices, rebuilds the arguments from the UTF-16
 * command line, and switches the streams to binary and the console to UTF-8.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/Console.h"

namespace corvanta {
namespace {

// _isatty is also true for the NUL device and for serial ports; only a console answers
// GetConsoleMode.
bool IsConsole(int fd, DWORD standard) {
    if (_isatty(fd) == 0) return false;
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(standard), &mode) != 0;
}

std::string Utf8FromWide(const wchar_t* wide) {
    // A length of -1 counts the closing zero too: "ab" gives 3 and a string of 2, while 1 means
    // empty text and 0 a failure.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string text(static_cast<std::size_t>(size - 1), '\0');
    // The converted zero lands on the string's own terminator.
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}

}  // namespace

bool StandardInputIsTerminal() { return IsConsole(0, STD_INPUT_HANDLE); }
bool StandardErrorIsTerminal() { return IsConsole(2, STD_ERROR_HANDLE); }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Without the wide words, the ANSI ones from main() are the fallback.
    if (!wide) return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
    std::vector<std::string> words;
    for (int i = 1; i < count; ++i) words.push_back(Utf8FromWide(wide[i]));
    // The array and its words are one block, freed together.
    LocalFree(wide);
    return words;
}

const char* EndOfInputKeys() { return "Ctrl-Z, Enter"; }

void PrepareStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

}  // namespace corvanta
