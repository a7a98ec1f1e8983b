#pragma once
// Replacing a file so that readers see either the old or the new content, never a mix or a
// truncated file: the bytes go to a temporary file in the same folder, are flushed to disk and
// then renamed over the target.
//
// Only a regular file (or a name that does not exist yet) is replaced that way. A symbolic link
// is followed and its target replaced, so the link stays a link. A device, a FIFO or a socket
// cannot be replaced without destroying it (`--output /dev/null` run as root would leave a
// regular file in /dev): those are opened and written directly.
//
// Temporary files are named "." + the target's name + ".tmp-" + the writer's process ID + "-"
// + six random characters. A writer that was killed leaves its file behind; the next write to
// the same target removes every such file whose process is gone.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvanta {

// A file written in pieces and put in place at the end (Commit). Destroying it without a Commit
// leaves the target untouched and removes the temporary file.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Opens the output for `path`, so that a missing folder or a folder without write
    // permission shows at once. With ownerOnly a replaced file gets mode 0600 (for files that
    // hold credentials); otherwise an existing file keeps its mode and a new one gets the usual
    // 0666 less the umask.
    bool Open(const std::filesystem::path& path, std::string* error, bool ownerOnly = false);
    bool Write(std::string_view bytes, std::string* error);
    // Flushes and renames the temporary file over the target (a direct output is only flushed).
    // On failure the temporary file stays, for the caller to rescue (ReadBack) or Discard; on
    // POSIX it also stays open, so that a rescue needs neither its name nor its folder.
    bool Commit(std::string* error);
    // Up to `size` bytes of the temporary file from `offset` on, read through the descriptor
    // this still holds: the folder may be gone, or the name taken by another file. *got is 0 at
    // the end. False (with *error) when the file is closed or the read fails.
    bool ReadBack(std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got, std::string* error) const;
    void Discard();
    // Closes the file and leaves the temporary file where it is: the rows a failed rescue could
    // not save elsewhere.
    void Release();

    bool IsOpen() const { return native_ != -1; }
    // True when the output is a device or FIFO, written in place.
    bool Direct() const { return direct_; }
    // The file the bytes end up in: the path with its symbolic links followed.
    const std::filesystem::path& Target() const { return target_; }
    // Empty for a direct output.
    const std::filesystem::path& TemporaryPath() const { return temporary_; }
    // Bytes written so far (all of them went through write() without an error).
    std::uint64_t Written() const { return written_; }

private:
    // The file descriptor, or on Windows the HANDLE (INVALID_HANDLE_VALUE is -1 as well).
    std::intptr_t native_ = -1;
    bool direct_ = false;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::uint64_t written_ = 0;
};

// Open, Write and Commit in one call. On failure the target is untouched, no temporary file is
// left and *error says why.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr,
                         bool ownerOnly = false);

// What ReadWholeFile reads at most: input files, settings and token files are small, and a file
// larger than this is a mistake (or /dev/zero behind a link), not something to load into memory.
inline constexpr std::uint64_t kMaxReadBytes = 256ull << 20;

// The whole file, or false (with *error when given) when it is not a regular file, is larger
// than `limit`, or cannot be read. A FIFO would block and a device could stream forever.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes, std::string* error = nullptr,
                   std::uint64_t limit = kMaxReadBytes);

// Files that hold secrets are kept readable by their owner only: when group or others have any
// permission, it is taken away and *warning says so. A symbolic link is not followed (the mode
// of a file it points to is that file's owner's business), and only a regular file is changed.
// False when the file is missing.
bool KeepOwnerOnly(const std::filesystem::path& path, std::string* warning);

// A folder of the program's own data (the data folder, the journal's folder) for its owner
// only: created with its missing parents, each it creates 0700; an existing one whose group or
// others have any permission is narrowed to 0700, never widened, and *note says so. A symbolic
// link is left as it is. False with *error when it cannot be created. (Windows: the folder is
// created; its access list is the system's.)
bool MakeOwnerOnlyFolder(const std::filesystem::path& folder, std::string* error, std::string* note = nullptr);

// MakeOwnerOnlyFolder, and beneath it every folder and file the program has written before
// (a web engine's profile) narrowed the same way: what group or others may do is taken away,
// nothing is ever widened, symbolic links are neither followed nor changed. One *note names the
// folder when anything was narrowed. (Windows: the folder is created.)
bool MakeOwnerOnlyTree(const std::filesystem::path& folder, std::string* error, std::string* note = nullptr);

// For a program whose libraries create files of their own (a web engine writing its profile):
// from here on every file and folder the process creates is its owner's only (umask 077), while
// what AtomicFile writes for the user (exports, settings, a screenshot) still gets the mode the
// user's own umask gives it. Call it first thing in main, before any thread starts. (Windows:
// nothing to do; the data folder's access list is the system's.)
void KeepNewFilesOwnerOnly();

// The mode a new file written for the user gets: 0666 less the user's umask (the one the program
// started with). 0 on Windows, where files take their folder's access list.
unsigned UserFileMode();

// A file that others fill (a database) made readable by its owner only: created so when
// missing, narrowed when others may read it. False with *error when it cannot be created or is
// not a regular file. A symbolic link is refused, not followed.
bool CreateOwnerOnly(const std::filesystem::path& path, std::string* error);

}  // namespace corvanta
