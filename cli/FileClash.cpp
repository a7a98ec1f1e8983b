#include "cli/FileClash.h"

#include <filesystem>
#include <system_error>

#include "platform/Utf8Path.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;

bool SameFile(const RunFile& a, const RunFile& b) {
    if (a.path == "-" || b.path == "-") return a.path == b.path && a.written && b.written;
    const fs::path first = PathFromUtf8(a.path), second = PathFromUtf8(b.path);
    std::error_code error;
    if (fs::exists(first, error) && fs::exists(second, error)) {
        // Written in place, a device or a pipe takes both outputs; a regular file would keep one.
        return fs::equivalent(first, second, error) && fs::is_regular_file(first, error);
    }
    // Not there yet: the same spelling once the folders are resolved.
    const fs::path firstFull = fs::weakly_canonical(fs::absolute(first, error), error);
    const fs::path secondFull = fs::weakly_canonical(fs::absolute(second, error), error);
    return !error && firstFull == secondFull;
}

}  // namespace

std::optional<std::string> FindFileClash(const std::vector<RunFile>& files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        for (std::size_t j = i + 1; j < files.size(); ++j) {
            if ((files[i].written || files[j].written) && SameFile(files[i], files[j])) {
                return files[i].option + " and " + files[j].option + " name the same file";
            }
        }
    }
    return std::nullopt;
}

}  // namespace corvanta
