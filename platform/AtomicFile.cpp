#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace corvanta {

namespace {

void SetError(std::string* error, const std::string& what, int code) {
    if (error) *error = what + ": " + std::strerror(code);
}

// The process umask without changing it (umask() can only be read by setting it, which
// races with other threads creating files).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
            } catch (...) {
                break;
            }
        }
    }
    return 022;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error,
                         bool ownerOnly) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());  // created 0600, so nothing leaks before the chmod
    if (fd < 0) {
        SetError(error, "cannot create a file in " + folder.string(), errno);
        return false;
    }
    auto fail = [&](const std::string& what) {
        const int code = errno;
        close(fd);
        unlink(temp.c_str());
        SetError(error, what, code);
        return false;
    };

    mode_t mode = 0600;
    if (!ownerOnly) {
        struct stat existing {};
        mode = stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
    }
    if (fchmod(fd, mode) != 0) return fail("cannot set the mode of " + temp);

    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write " + temp);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (fsync(fd) != 0) return fail("cannot flush " + temp);
    if (close(fd) != 0) {
        const int code = errno;
        unlink(temp.c_str());
        SetError(error, "cannot close " + temp, code);
        return false;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        const int code = errno;
        unlink(temp.c_str());
        SetError(error, "cannot replace " + path.string(), code);
        return false;
    }
    // Make the rename itself durable.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
    // Only regular files: opening a FIFO would block, a device could stream forever.
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) return false;
    bytes = std::move(content).str();
    return true;
}

}  // namespace corvanta
