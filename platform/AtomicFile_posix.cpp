#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>

namespace corvanta {

namespace fs = std::filesystem;

namespace {

bool SetError(std::string* error, const std::string& what, int code) {
    if (error) *error = what + ": " + std::strerror(code);
    return false;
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

// The path with the symbolic links of its last part followed (the folders are left to the
// kernel). A dangling link gives the file it names, which the write then creates.
bool FollowLinks(const fs::path& given, fs::path& target, std::string* error) {
    fs::path path = given;
    // The kernel's own limit on links in a row.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code code;
        if (!fs::is_symlink(fs::symlink_status(path, code))) {
            target = std::move(path);
            return true;
        }
        const fs::path link = fs::read_symlink(path, code);
        if (code) return SetError(error, "cannot read the link " + path.string(), code.value());
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return SetError(error, "cannot follow " + given.string(), ELOOP);
}

std::string TemporaryPrefix(const fs::path& target) { return "." + target.filename().string() + ".tmp-"; }

// Removes the temporary files of `target` left by writers that no longer run. A file of a
// process that still runs (or of another user's process: kill() says EPERM) is in use.
void RemoveStaleTemporaries(const fs::path& folder, const fs::path& target) {
    const std::string prefix = TemporaryPrefix(target);
    std::error_code code;
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const std::string rest = name.substr(prefix.size());
        const auto dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || rest.size() != dash + 7 ||
            rest.find_first_not_of("0123456789") != dash) {
            continue;
        }
        const long pid = std::strtol(rest.c_str(), nullptr, 10);
        if (pid <= 0 || pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        if (!it->is_regular_file(code) || it->is_symlink(code)) continue;
        fs::remove(it->path(), code);
    }
}

}  // namespace

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open(const fs::path& path, std::string* error, bool ownerOnly) {
    Discard();
    if (!FollowLinks(path, target_, error)) return false;
    struct stat existing {};
    const bool exists = stat(target_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return SetError(error, "cannot write " + path.string(), EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) {
        // A FIFO blocks here until a reader comes, as it does for any writer.
        fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) return SetError(error, "cannot open " + path.string(), errno);
        direct_ = true;
        return true;
    }

    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    RemoveStaleTemporaries(folder, target_);
    std::string temp =
        (folder / (TemporaryPrefix(target_) + std::to_string(static_cast<long>(getpid())) + "-XXXXXX")).string();
    fd_ = mkostemp(temp.data(), O_CLOEXEC);  // created 0600, so nothing leaks before the chmod
    if (fd_ < 0) return SetError(error, "cannot create a file in " + folder.string(), errno);
    temporary_ = temp;
    const mode_t mode = ownerOnly ? 0600 : exists ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (fchmod(fd_, mode) != 0) {
        const int code = errno;
        Discard();
        return SetError(error, "cannot set the mode of " + temp, code);
    }
    return true;
}

bool AtomicFile::Write(std::string_view bytes, std::string* error) {
    if (fd_ < 0) return SetError(error, "cannot write " + target_.string(), EBADF);
    while (!bytes.empty()) {
        const ssize_t written = write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return SetError(error, "cannot write " + (direct_ ? target_ : temporary_).string(), errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        written_ += static_cast<std::uint64_t>(written);
    }
    return true;
}

bool AtomicFile::Commit(std::string* error) {
    if (fd_ < 0) return SetError(error, "cannot write " + target_.string(), EBADF);
    if (direct_) {
        const int code = close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        return code == 0 || SetError(error, "cannot write " + target_.string(), code);
    }
    if (fsync(fd_) != 0) return SetError(error, "cannot flush " + temporary_.string(), errno);
    const int closed = close(fd_);
    fd_ = -1;
    if (closed != 0) return SetError(error, "cannot close " + temporary_.string(), errno);
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        return SetError(error, "cannot replace " + target_.string(), errno);
    }
    temporary_.clear();
    // Make the rename itself durable.
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

void AtomicFile::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    direct_ = false;
    written_ = 0;
}

void AtomicFile::Release() {
    temporary_.clear();
    Discard();
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes, std::string* error, bool ownerOnly) {
    AtomicFile file;
    if (!file.Open(path, error, ownerOnly) || !file.Write(bytes, error) || !file.Commit(error)) {
        file.Discard();
        return false;
    }
    return true;
}

bool ReadWholeFile(const fs::path& path, std::string& bytes, std::string* error, std::uint64_t limit) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return SetError(error, "cannot read " + path.string(), errno);
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (!ok) {
        SetError(error, "cannot read " + path.string(), errno);
    } else if (!S_ISREG(info.st_mode)) {
        ok = false;
        if (error) *error = path.string() + " is not a regular file";
    } else if (static_cast<std::uint64_t>(info.st_size) > limit) {
        ok = false;
        if (error) *error = path.string() + " is larger than " + std::to_string(limit >> 20) + " MiB";
    }
    std::string content;
    if (ok) {
        content.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        // The file may grow or shrink while it is read: read to its end, never past the limit.
        while (ok) {
            if (done == content.size()) {
                if (content.size() >= limit + 1) break;
                content.resize(std::min<std::uint64_t>(limit + 1, content.size() + 65536));
            }
            const ssize_t got = read(fd, content.data() + done, content.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) ok = SetError(error, "cannot read " + path.string(), errno);
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        content.resize(done);
        if (ok && done > limit) {
            ok = false;
            if (error) *error = path.string() + " is larger than " + std::to_string(limit >> 20) + " MiB";
        }
    }
    close(fd);
    if (ok) bytes = std::move(content);
    return ok;
}

bool KeepOwnerOnly(const fs::path& path, std::string* warning) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT) return false;
        if (warning) {
            *warning = code == ELOOP ? path.string() + " is a symbolic link; its permissions were not checked"
                                     : path.string() + ": cannot check its permissions: " + std::strerror(code);
        }
        return true;
    }
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0) {
        const bool changed = fchmod(fd, info.st_mode & 07700) == 0;
        if (warning) {
            *warning = path.string() + " was readable by other users" +
                       (changed ? "; it is now readable by its owner only"
                                : std::string("; its mode could not be changed: ") + std::strerror(errno));
        }
    }
    close(fd);
    return true;
}

}  // namespace corvanta
