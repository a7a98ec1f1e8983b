#pragma once
// The announcement files through which Linux helper programs (corvanta-test-peers,
// corvanta-test-simulator) tell test programs run under Wine where they listen: lines of
// "name value", PEM blocks after a line naming them.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvanta::test {

// The next line of `text` without its line break; `text` moves past it.
std::string_view NextLine(std::string_view& text);
// A decimal port, 1 to 65535.
bool ParsePort(std::string_view text, std::uint16_t& port);
// The PEM lines up to the certificate's end line, "" when it has none.
std::string ReadPem(std::string_view& text);
// `pem` ending in one line break.
std::string PemBlock(std::string pem);
// The file named by the environment variable `variable`. A Linux path given to a program under
// Wine is read through drive Z, where Wine shows the Linux root. False, with *error, when the
// variable is unset or the file cannot be read.
bool ReadAnnounceFile(const char* variable, std::string& text, std::string* error);

#ifndef _WIN32
// The helper programs' side. BlockStopSignals comes first, before any thread starts, so that
// only AnnounceAndServe's wait takes SIGINT and SIGTERM. AnnounceAndServe writes `text` to
// `path` whole or not at all (the fixture waits for the file to appear), owner-only when
// asked, waits for either signal, removes the file and returns the program's exit status.
void BlockStopSignals();
int AnnounceAndServe(const char* program, const char* path, std::string_view text, bool ownerOnly);
#endif

}  // namespace corvanta::test
