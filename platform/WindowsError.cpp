/*
 * Turns a Windows error code into one line of UTF-8 text by asking the system for its wide
 * message, trimming that and converting it.
 */
#include "platform/WindowsError.h"

#include <string_view>

namespace corvanta {

std::string WindowsErrorText(const std::string& what, DWORD code) {
    wchar_t* message = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring_view wide = message ? std::wstring_view(message, length) : std::wstring_view();
    // System messages usually end in a full stop and a line break: "Access is denied.\r\n" becomes
    // "Access is denied", so the code can follow on the same line.
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.')) {
        wide.remove_suffix(1);
    }
    std::string text;
    if (!wide.empty()) {
        const int size =
            WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                            nullptr);
    }
    // `wide` points into this buffer, so it is freed only after the conversion; when the lookup
    // failed it is still null, which LocalFree accepts.
    LocalFree(message);
    if (text.empty()) text = "Windows error";
    return what + ": " + text + " (code " + std::to_string(code) + ")";
}

}  // namespace corvanta
