/*
 * Works out each folder afresh on every call from the environment, the password database,
 * user-dirs.dirs and /proc, keeping no state and creating no folders. The documents, desktop and
 * download lookups share UserDir, which finds its file through ConfigHome, which in turn falls
 * back on HomeDir. A returned folder may therefore not exist yet.
 */
#include "platform/StandardPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace corvanta {

namespace {

std::filesystem::path HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    // getpwuid_r puts the strings in this buffer and pw_dir points into it, so it must live until
    // the returned path has copied the text.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

std::filesystem::path ConfigHome() {
    // Only an absolute XDG_CONFIG_HOME counts; a relative one must be ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        return config;
    }
    return HomeDir() / ".config";
}

// The folder named by `key` in user-dirs.dirs, e.g. XDG_DOCUMENTS_DIR="$HOME/Documents".
std::filesystem::path UserDir(std::string_view key, std::string_view fallbackName) {
    // If the file can't be opened, the loop never runs and the fallback name is used.
    std::ifstream file(ConfigHome() / "user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        // Requiring '=' right after the key keeps a longer name with the same beginning from
        // matching.
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') {
            continue;
        }
        std::string value = line.substr(key.size() + 1);
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        if (value.starts_with("$HOME")) {
            // Drops the 5 characters of "$HOME", then the slashes: "$HOME/Documents" leaves
            // "Documents". With its slash kept, the right side would be absolute and replace the
            // home folder when joined.
            std::string rest = value.substr(5);
            while (rest.starts_with('/')) rest.erase(0, 1);
            // "$HOME/" alone means the feature is off: the home folder itself.
            return rest.empty() ? HomeDir() : HomeDir() / rest;
        }
        if (value.starts_with('/')) return value;
    }
    return HomeDir() / fallbackName;
}

}  // namespace

std::filesystem::path DocumentsDir() { return UserDir("XDG_DOCUMENTS_DIR", "Documents"); }

std::filesystem::path DesktopDir() { return UserDir("XDG_DESKTOP_DIR", "Desktop"); }

std::filesystem::path DownloadsDir() { return UserDir("XDG_DOWNLOAD_DIR", "Downloads"); }

std::filesystem::path UserDataDir() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::filesystem::path(data) / "corvanta";
    return HomeDir() / ".local" / "share" / "corvanta";
}

std::filesystem::path ProgramDir() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return exe.parent_path();
    return std::filesystem::current_path(error);
}

std::filesystem::path UserConfigDir() { return ConfigHome() / "corvanta"; }

std::filesystem::path PathFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::filesystem::path(value) : std::filesystem::path();
}

// A missing folder also gives false.
bool FolderWritable(const std::filesystem::path& folder) { return access(folder.c_str(), W_OK) == 0; }

}  // namespace corvanta
