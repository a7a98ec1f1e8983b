#pragma once
// Whether this test program is a Windows program running under Wine, whose system services
// differ from Windows' own in a few places the tests name (certificate checks left to the
// system, Chinese collation).
#ifdef _WIN32
// Not windows.h: its MessageBox and similar macros would rename the program's own names.
#include <windef.h>
#include <libloaderapi.h>
#endif

namespace corvanta::test {

inline bool UnderWine() {
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace corvanta::test
