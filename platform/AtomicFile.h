#pragma once
// Replacing a file so that readers see either the old or the new content, never a mix or a
// truncated file: the bytes go to a temporary file in the same folder, are flushed to disk and
// then renamed over the target.
#include <filesystem>
#include <string>
#include <string_view>

namespace corvanta {

// With ownerOnly the file gets mode 0600 (for files that hold credentials); otherwise an
// existing file keeps its mode and a new one gets the usual 0666 less the umask.
// On failure the target is untouched, no temporary file is left and *error says why.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr,
                         bool ownerOnly = false);

// The whole file, or false when it cannot be read or is not a regular file.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

}  // namespace corvanta
