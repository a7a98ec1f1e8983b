#pragma once
// What the POSIX and the Windows forms of AtomicFile share: the temporary files' names, the
// clean-up of a killed writer's files, and the link walk. Only the two forms include it.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

namespace corvanta::atomic_file {

bool SetError(std::string* error, const std::string& what, int code);
// The path with the symbolic links of its last part followed (the folders are left to the
// system). A dangling link gives the file it names, which the write then creates.
bool FollowLinks(const std::filesystem::path& given, std::filesystem::path& target, std::string* error);
// "." + the target's name + ".tmp-" + this process's ID + "-": six random characters follow.
std::filesystem::path TemporaryStem(const std::filesystem::path& folder, const std::filesystem::path& target);
// Removes the temporary files of `target` left by writers that no longer run.
void RemoveStaleTemporaries(const std::filesystem::path& folder, const std::filesystem::path& target);

std::string TooLargeText(const std::string& shown, std::uint64_t limit);

// The bytes of an open regular file that held `size` bytes when it was opened. It may grow or
// shrink while it is read: it is read to its end, never past `limit`. `read(buffer, count)` gives
// the bytes read, 0 at the end, or -1 after setting *error. False when a read failed or the file
// passed the limit.
template <typename Read>
bool ReadUpToLimit(std::uint64_t size, std::uint64_t limit, const std::string& shown, Read read, std::string& content,
                   std::string* error) {
    content.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    for (;;) {
        if (done == content.size()) {
            if (content.size() >= limit + 1) break;
            content.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit + 1, content.size() + 65536)));
        }
        const long long got = read(content.data() + done, content.size() - done);
        if (got < 0) return false;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    content.resize(done);
    if (done > limit) {
        if (error) *error = TooLargeText(shown, limit);
        return false;
    }
    return true;
}

// Per system.
long CurrentProcessId();
// False only when no process `pid` exists; another user's process is running too.
bool ProcessRunning(long pid);

}  // namespace corvanta::atomic_file
