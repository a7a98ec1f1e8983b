#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>

#include "platform/AtomicFileParts.h"
#include "platform/Utf8Path.h"

namespace corvanta {

namespace fs = std::filesystem;

namespace atomic_file {

bool SetError(std::string* error, const std::string& what, int code) {
    if (error) *error = what + ": " + std::strerror(code);
    return false;
}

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
        if (code) return SetError(error, "cannot read the link " + Utf8FromPath(path), code.value());
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return SetError(error, "cannot follow " + Utf8FromPath(given), ELOOP);
}

std::string TooLargeText(const std::string& shown, std::uint64_t limit) {
    return shown + " is larger than " + std::to_string(limit >> 20) + " MiB";
}

namespace {

std::u8string TemporaryPrefix(const fs::path& target) { return u8"." + target.filename().u8string() + u8".tmp-"; }

}  // namespace

fs::path TemporaryStem(const fs::path& folder, const fs::path& target) {
    const std::string pid = std::to_string(CurrentProcessId());
    return folder / (TemporaryPrefix(target) + std::u8string(pid.begin(), pid.end()) + u8"-");
}

void RemoveStaleTemporaries(const fs::path& folder, const fs::path& target) {
    const std::u8string prefix = TemporaryPrefix(target);
    std::error_code code;
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        const std::u8string name = it->path().filename().u8string();
        if (!name.starts_with(prefix)) continue;
        const std::string rest(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end());
        const auto dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || rest.size() != dash + 7 ||
            rest.find_first_not_of("0123456789") != dash) {
            continue;
        }
        const long pid = std::strtol(rest.c_str(), nullptr, 10);
        if (pid <= 0 || pid == CurrentProcessId() || ProcessRunning(pid)) continue;
        if (!it->is_regular_file(code) || it->is_symlink(code)) continue;
        fs::remove(it->path(), code);
    }
}

}  // namespace atomic_file

AtomicFile::~AtomicFile() { Discard(); }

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

}  // namespace corvanta
