#pragma once
// What the POSIX and the Windows forms of AtomicFile share: the temporary files' names, the
// clean-up of a killed writer's files, and the link walk. Only the two forms include it.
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

// Per system.
long CurrentProcessId();
// False only when no process `pid` exists; another user's process is running too.
bool ProcessRunning(long pid);

}  // namespace corvanta::atomic_file
