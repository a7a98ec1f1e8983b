#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/NarrowPath.h"
#include "platform/Utf8Path.h"

namespace corvanta {
namespace {

bool IsAscii(const std::wstring& text) {
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x80; });
}

std::string Narrowed(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace

std::optional<std::string> NarrowPathForCLibrary(const std::filesystem::path& path) {
    const std::wstring wide = path.wstring();
    if (IsAscii(wide)) return Narrowed(wide);
    // Short names may be turned off on a volume; then the code page is the last way.
    const DWORD needed = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (needed > 0) {
        std::wstring shortName(needed, L'\0');
        const DWORD written = GetShortPathNameW(wide.c_str(), shortName.data(), needed);
        if (written > 0 && written < needed) {
            shortName.resize(written);
            if (IsAscii(shortName)) return Narrowed(shortName);
        }
    }
    // A system set to UTF-8 as its code page reads the program's own spelling.
    if (GetACP() == CP_UTF8) return Utf8FromPath(path);
    const int length = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::nullopt;
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    BOOL lossy = FALSE;
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, narrow.data(), bytes, nullptr, &lossy) !=
            bytes ||
        lossy) {
        return std::nullopt;
    }
    return narrow;
}

}  // namespace corvanta
