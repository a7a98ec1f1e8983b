#pragma once
// Windows only: a system error code as the text the program's messages carry.
#include <windows.h>

#include <string>

namespace corvanta {

// "what: the system's own message (code N)". The message comes in the user's language.
std::string WindowsErrorText(const std::string& what, DWORD code);

}  // namespace corvanta
