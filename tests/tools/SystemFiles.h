#pragma once
// What tests need from the system on both sides: environment variables, a fresh folder, and
// whether a file is readable by its owner alone (POSIX mode bits, a Windows access list).
#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "platform/Utf8Path.h"

namespace corvanta::test {

#ifdef _WIN32
inline std::wstring Wide(const std::string& utf8) { return PathFromUtf8(utf8).wstring(); }
#endif

inline void SetEnvironment(const char* name, const std::string& utf8) {
#ifdef _WIN32
    _wputenv_s(Wide(name).c_str(), Wide(utf8).c_str());
#else
    setenv(name, utf8.c_str(), 1);
#endif
}

inline void UnsetEnvironment(const char* name) {
#ifdef _WIN32
    _wputenv_s(Wide(name).c_str(), L"");
#else
    unsetenv(name);
#endif
}

inline std::optional<std::string> Environment(const char* name) {
#ifdef _WIN32
    const wchar_t* value = _wgetenv(Wide(name).c_str());
    if (!value) return std::nullopt;
    return Utf8FromPath(std::filesystem::path(value));
#else
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
#endif
}

// A new, empty folder under the system's temporary folder.
inline std::filesystem::path MakeTempFolder() {
    std::random_device random;
    for (;;) {
        const auto folder = std::filesystem::temp_directory_path() / ("corvanta-" + std::to_string(random()));
        std::error_code code;
        if (std::filesystem::create_directory(folder, code)) return folder;
        if (code) throw std::filesystem::filesystem_error("cannot make a test folder", folder, code);
    }
}

#ifdef _WIN32
// The SID of this process's user, as text.
inline std::wstring CurrentUserSidText() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    char buffer[512];
    DWORD size = 0;
    std::wstring text;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
        wchar_t* sid = nullptr;
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid);
        if (sid) text = sid;
        LocalFree(sid);
    }
    CloseHandle(token);
    return text;
}

// The access list as SDDL text ("D:P(A;;FA;;;S-1-5-21-...)").
inline std::wstring AccessList(const std::filesystem::path& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
        return {};
    }
    wchar_t* text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                         nullptr);
    std::wstring result = text ? text : L"";
    LocalFree(text);
    LocalFree(descriptor);
    return result;
}
#endif

// Readable and writable by the owner, and by nobody else.
inline bool IsOwnerOnly(const std::filesystem::path& path) {
#ifdef _WIN32
    // Every entry grants the owner or the system account, nobody else. (Wine adds SYSTEM to
    // every list and drops the protection flag, so neither is asked for.)
    const std::wstring list = AccessList(path);
    const std::wstring owner = L"(A;;FA;;;" + CurrentUserSidText() + L")";
    std::wstring rest = list.starts_with(L"D:")
                            ? list.substr(list.find(L'(') == std::wstring::npos ? list.size() : list.find(L'('))
                            : L"?";
    bool ownerSeen = false;
    while (!rest.empty()) {
        if (rest.starts_with(owner)) {
            ownerSeen = true;
            rest.erase(0, owner.size());
        } else if (rest.starts_with(L"(A;;FA;;;SY)")) {
            rest.erase(0, 12);
        } else {
            break;
        }
    }
    if (!ownerSeen || !rest.empty()) {
        std::fprintf(stderr, "access list of %s: %ls\n", Utf8FromPath(path).c_str(), list.c_str());
        return false;
    }
    return true;
#else
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && (info.st_mode & 0777) == 0600;
#endif
}

// Lets every user read the file (mode 0644; on Windows, Everyone may read).
inline bool OpenToOthers(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::wstring sddl = L"D:(A;;FA;;;" + CurrentUserSidText() + L")(A;;FR;;;WD)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return false;
    }
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    const DWORD set = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, dacl, nullptr);
    LocalFree(descriptor);
    return set == ERROR_SUCCESS;
#else
    return chmod(path.c_str(), 0644) == 0;
#endif
}

}  // namespace corvanta::test
