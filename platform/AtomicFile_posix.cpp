/*
 * Puts new content in place through one descriptor held from opening to rename, and narrows file
 * modes so that secrets stay with their owner. Open picks a temporary file beside the target, or
 * the target itself when it is a device or FIFO; Write appends, Commit flushes and renames, and
 * Discard undoes what was not committed. These steps share native_, temporary_ and direct_, which
 * must change together with the file they describe. The mode helpers work on their own, except
 * that KeepNewFilesOwnerOnly saves the umask from which Open later works out the mode of a new
 * file.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>

#include "platform/AtomicFileParts.h"

namespace corvanta {

namespace fs = std::filesystem;
using atomic_file::SetError;

namespace atomic_file {

long CurrentProcessId() { return static_cast<long>(getpid()); }

// kill() says EPERM for another user's process: it runs.
bool ProcessRunning(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

}  // namespace atomic_file

namespace {

// The user's umask as the program found it, once KeepNewFilesOwnerOnly has narrowed the
// process's own; -1 before.
std::atomic<int> userUmask{-1};

// The umask of the user's files: the process umask without changing it (umask() can only be
// read by setting it, which races with other threads creating files), or the one the program
// started with when it has narrowed its own.
mode_t CurrentUmask() {
    // With a user umask of 022 and a process umask of 077, this gives 022, so an export still
    // becomes 0644 and not 0600.
    if (const int found = userUmask.load(); found >= 0) return static_cast<mode_t>(found);
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // A line such as "Umask:", a tab and "0022" leaves the tab and the digits after substr(6);
        // stoul skips the tab and reads the rest as octal, giving 022.
        if (line.rfind("Umask:", 0) == 0) {
            try {
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
            } catch (...) {
                // This leaves only the loop, so an unreadable value ends in the same default as a
                // system without this file or line.
                break;
            }
        }
    }
    return 022;
}

}  // namespace

bool AtomicFile::Open(const fs::path& path, std::string* error, bool ownerOnly) {
    // Lets one object be opened again: an output that was never committed is closed and its
    // temporary file removed before target_ changes.
    Discard();
    if (!atomic_file::FollowLinks(path, target_, error)) return false;
    struct stat existing {};
    const bool exists = stat(target_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return SetError(error, "cannot write " + path.string(), EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) {
        // A FIFO blocks here until a reader comes, as it does for any writer.
        native_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        // A failed open has stored -1 in native_, so IsOpen stays false; direct_ is set only once
        // the descriptor is real.
        if (native_ < 0) return SetError(error, "cannot open " + path.string(), errno);
        direct_ = true;
        return true;
    }

    // A bare name such as "out.csv" has no parent path. The temporary file must lie in the
    // target's own folder, since rename() cannot move a file to another file system.
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    atomic_file::RemoveStaleTemporaries(folder, target_);
    // mkostemp overwrites the six X characters in this buffer, so temp holds the real name
    // afterwards.
    std::string temp = atomic_file::TemporaryStem(folder, target_).string() + "XXXXXX";
    native_ = mkostemp(temp.data(), O_CLOEXEC);  // created 0600, so nothing leaks before the chmod
    if (native_ < 0) return SetError(error, "cannot create a file in " + folder.string(), errno);
    // Set only after the file exists, because Discard unlinks whatever name stands here.
    temporary_ = temp;
    // fchmod ignores the process umask, so it is taken off by hand: a new file under umask 027
    // gets 0666 & ~027 = 0640. An existing 0640 file passes its mode on to its replacement.
    const mode_t mode = ownerOnly ? 0600 : exists ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (fchmod(native_, mode) != 0) {
        // Discard closes and unlinks, and both may change errno, so the reason is saved first.
        const int code = errno;
        Discard();
        return SetError(error, "cannot set the mode of " + temp, code);
    }
    return true;
}

// Loops because write() may take only part of the bytes: of 10000 it may accept 4096, and the next
// round offers the other 5904. Empty input succeeds without a system call.
bool AtomicFile::Write(std::string_view bytes, std::string* error) {
    if (native_ < 0) return SetError(error, "cannot write " + target_.string(), EBADF);
    while (!bytes.empty()) {
        const ssize_t written = write(native_, bytes.data(), bytes.size());
        if (written < 0) {
            // A signal arrived before anything was written; the same bytes are offered again.
            if (errno == EINTR) continue;
            return SetError(error, "cannot write " + (direct_ ? target_ : temporary_).string(), errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        // Counted per round, so that after a failure Written() still tells how much reached the
        // file, which is how far ReadBack can go.
        written_ += static_cast<std::uint64_t>(written);
    }
    return true;
}

bool AtomicFile::Commit(std::string* error) {
    if (native_ < 0) return SetError(error, "cannot write " + target_.string(), EBADF);
    if (direct_) {
        // Nothing is left to rename here; an error that close() reports is the last one the caller
        // can learn of.
        const int code = close(native_) == 0 ? 0 : errno;
        native_ = -1;
        return code == 0 || SetError(error, "cannot write " + target_.string(), code);
    }
    // Must come before the rename: otherwise a crash could leave the target's name on a file whose
    // bytes never reached the disk.
    if (fsync(native_) != 0) return SetError(error, "cannot flush " + temporary_.string(), errno);
    // The descriptor stays open until the rename has succeeded: a failed rename (the folder
    // removed meanwhile) leaves the bytes readable through it.
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        return SetError(error, "cannot replace " + target_.string(), errno);
    }
    // The temporary name no longer belongs to this object, so a later Discard must find nothing to
    // unlink.
    temporary_.clear();
    const int closed = close(native_);
    native_ = -1;
    if (closed != 0) return SetError(error, "cannot close " + target_.string(), errno);
    // Make the rename itself durable.
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Done as far as possible: the new content is already in place, so a folder that cannot be
    // opened or flushed does not turn the result into a failure.
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool AtomicFile::ReadBack(std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got,
                          std::string* error) const {
    *got = 0;
    // A direct output was opened for writing only and has no temporary file to read.
    if (native_ < 0 || direct_) return SetError(error, "cannot read back " + temporary_.string(), EBADF);
    for (;;) {
        // pread leaves the file position alone, so a Write afterwards still appends at the end. It
        // may give fewer bytes than asked; the caller goes on at offset + *got.
        const ssize_t read = pread(static_cast<int>(native_), buffer, size, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return SetError(error, "cannot read back " + temporary_.string(), errno);
        *got = static_cast<std::size_t>(read);
        return true;
    }
}

// Works in any state, also twice in a row. After a successful Commit there is nothing to close or
// unlink, and only the flags and the byte count are reset.
void AtomicFile::Discard() {
    if (native_ >= 0) close(native_);
    native_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    direct_ = false;
    written_ = 0;
}

bool ReadWholeFile(const fs::path& path, std::string& bytes, std::string* error, std::uint64_t limit) {
    // O_NONBLOCK makes opening a FIFO return at once instead of waiting for a writer, so that the
    // type check below is reached.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return SetError(error, "cannot read " + path.string(), errno);
    struct stat info {};
    // Asked of the descriptor and not of the path, so the file that is checked is the file that is
    // read.
    bool ok = fstat(fd, &info) == 0;
    if (!ok) {
        SetError(error, "cannot read " + path.string(), errno);
    } else if (!S_ISREG(info.st_mode)) {
        ok = false;
        if (error) *error = path.string() + " is not a regular file";
    } else if (static_cast<std::uint64_t>(info.st_size) > limit) {
        ok = false;
        if (error) *error = atomic_file::TooLargeText(path.string(), limit);
    }
    std::string content;
    if (ok) {
        // The size is only a first guess. With size 100 and limit 1000, the 100 bytes fill the
        // buffer, it grows to 1001, the next read gives 0 and the text is cut back to 100.
        ok = atomic_file::ReadUpToLimit(
            static_cast<std::uint64_t>(info.st_size), limit, path.string(),
            [&](char* buffer, std::size_t count) -> long long {
                for (;;) {
                    const ssize_t got = read(fd, buffer, count);
                    if (got >= 0) return got;
                    if (errno == EINTR) continue;
                    SetError(error, "cannot read " + path.string(), errno);
                    return -1;
                }
            },
            content, error);
    }
    close(fd);
    // The caller's string changes only on success; after a failed read it keeps its old content.
    if (ok) bytes = std::move(content);
    return ok;
}

bool KeepOwnerOnly(const fs::path& path, std::string* warning) {
    // O_NOFOLLOW turns a link into ELOOP, and the one descriptor ties the check and the change to
    // the same file.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT) return false;
        if (warning) {
            *warning = code == ELOOP ? path.string() + " is a symbolic link; its permissions were not checked"
                                     : path.string() + ": cannot check its permissions: " + std::strerror(code);
        }
        // The file may well exist, so the answer is true and the trouble goes into the warning.
        return true;
    }
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0) {
        // The mask only takes bits away: 0644 becomes 0600 and 0440 becomes 0400.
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

namespace {

// Creates `folder` and its missing parents 0700; folders that exist are left as they are.
bool CreateMissingFolders(const fs::path& folder, std::string* error) {
    struct stat info {};
    // For a/b/c where only a exists, the calls go down to a, stop here, and then create a/b and
    // a/b/c on the way back. lstat counts a link as existing, even a dangling one.
    if (lstat(folder.c_str(), &info) == 0) return true;
    if (errno != ENOENT) return SetError(error, "cannot use " + folder.string(), errno);
    // The root is its own parent, and a single relative name has none; both end the recursion.
    if (folder.has_parent_path() && folder.parent_path() != folder &&
        !CreateMissingFolders(folder.parent_path(), error)) {
        return false;
    }
    // EEXIST is fine: another process may have made the folder since the lstat above.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return SetError(error, "cannot create " + folder.string(), errno);
    }
    return true;
}

}  // namespace

bool MakeOwnerOnlyFolder(const fs::path& folder, std::string* error, std::string* note) {
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT) return SetError(error, "cannot use " + folder.string(), errno);
        return CreateMissingFolders(folder, error);
    }
    if (S_ISLNK(info.st_mode)) return true;
    if (!S_ISDIR(info.st_mode)) return SetError(error, "cannot use " + folder.string(), ENOTDIR);
    // A folder of another user is left alone, even when root runs the program.
    if ((info.st_mode & 077) != 0 && info.st_uid == geteuid()) {
        const bool changed = chmod(folder.c_str(), info.st_mode & 07700) == 0;
        if (note) {
            *note = folder.string() + " was open to other users" +
                    (changed ? "; it is now for its owner only"
                             : std::string("; its mode could not be changed: ") + std::strerror(errno));
        }
    }
    return true;
}

bool MakeOwnerOnlyTree(const fs::path& folder, std::string* error, std::string* note) {
    std::string folderNote;
    // The folder is closed to others before the walk starts. Its note goes into a local string,
    // since the caller gets one note for the whole tree.
    if (!MakeOwnerOnlyFolder(folder, error, &folderNote)) return false;
    struct stat top {};
    if (lstat(folder.c_str(), &top) != 0 || !S_ISDIR(top.st_mode)) return true;  // a link: not ours to walk
    bool narrowed = !folderNote.empty();
    std::string failure;
    std::error_code code;
    // Links are not followed; an entry that vanishes while the walk runs is skipped.
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, code);
    // increment reports through code instead of throwing; an error ends the walk quietly, and what
    // was narrowed so far stays narrowed.
    for (const fs::recursive_directory_iterator end{}; !code && walk != end; walk.increment(code)) {
        struct stat info {};
        if (lstat(walk->path().c_str(), &info) != 0 || S_ISLNK(info.st_mode)) continue;
        if ((info.st_mode & 077) == 0 || info.st_uid != geteuid()) continue;
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) continue;
        narrowed = true;
        // The owner's bits are kept, so the walk can still enter a folder it has just narrowed.
        // Only the first failure is kept for the note.
        if (chmod(walk->path().c_str(), info.st_mode & 07700) != 0 && failure.empty()) {
            failure = walk->path().string() + ": " + std::strerror(errno);
        }
    }
    if (narrowed && note) {
        *note = folder.string() + " held files open to other users" +
                (failure.empty() ? "; they are now for their owner only"
                                 : "; some modes could not be changed (" + failure + ")");
    }
    return true;
}

void KeepNewFilesOwnerOnly() {
    const mode_t user = umask(077);
    // Keeps bits the user's umask had beyond 077: 0177 stays 0177.
    umask(user | 077);
    // A second call would find the narrowed umask: the first one's stays the user's.
    int unset = -1;
    userUmask.compare_exchange_strong(unset, static_cast<int>(user));
}

unsigned UserFileMode() { return 0666 & ~CurrentUmask(); }

bool CreateOwnerOnly(const fs::path& path, std::string* error) {
    // Without O_TRUNC an existing database keeps its content; the mode 0600 counts only for a file
    // created here.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return SetError(error, path.string(), errno);
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular && (info.st_mode & 077) != 0) ::fchmod(fd, 0600);
    ::close(fd);
    if (!regular && error) *error = path.string() + " is not a regular file";
    return regular;
}

}  // namespace corvanta
