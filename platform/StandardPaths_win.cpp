#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>

#include "platform/StandardPaths.h"

namespace corvanta {

namespace {

// The known folder, or the current folder when the shell cannot say (a service account without
// a profile).
std::filesystem::path KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path)) && path) folder = path;
    CoTaskMemFree(path);
    if (folder.empty()) {
        std::error_code ignored;
        folder = std::filesystem::current_path(ignored);
    }
    return folder;
}

}  // namespace

std::filesystem::path DocumentsDir() { return KnownFolder(FOLDERID_Documents); }

std::filesystem::path DesktopDir() { return KnownFolder(FOLDERID_Desktop); }

std::filesystem::path DownloadsDir() { return KnownFolder(FOLDERID_Downloads); }

// Settings roam with the user's profile; the rest (the browser profile, the journal, rescued
// rows) can be large and stays on this machine.
std::filesystem::path UserConfigDir() { return KnownFolder(FOLDERID_RoamingAppData) / L"corvanta"; }

// %LOCALAPPDATA% names that folder for programs that read it; a launcher (or a test) that moves
// it for one process is followed.
std::filesystem::path UserDataDir() {
    std::filesystem::path local = PathFromEnvironment("LOCALAPPDATA");
    if (local.empty() || !local.is_absolute()) local = KnownFolder(FOLDERID_LocalAppData);
    return local / L"corvanta";
}

std::filesystem::path ProgramDir() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) break;
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer).parent_path();
        }
        // Truncated: long paths (\\?\ names) go past MAX_PATH.
        if (buffer.size() >= 32768) break;
        buffer.resize(buffer.size() * 2);
    }
    std::error_code ignored;
    return std::filesystem::current_path(ignored);
}

std::filesystem::path PathFromEnvironment(const char* name) {
    const std::wstring wide(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide.c_str());
    return value ? std::filesystem::path(value) : std::filesystem::path();
}

// access() only sees the read-only flag; the folder's access list (Program Files, for one)
// decides, so the check is a file actually created there and gone when closed.
bool FolderWritable(const std::filesystem::path& folder) {
    const std::wstring probe =
        (folder / (L".corvanta-write-check-" + std::to_wstring(GetCurrentProcessId()))).wstring();
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

}  // namespace corvanta
