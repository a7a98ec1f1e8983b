#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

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

// The longest name a folder entry may have (ext4 counts 255 bytes, NTFS 255 UTF-16 units, never
// more than the UTF-8 bytes), and what follows the prefix: a process id of up to ten digits, a
// dash and six random characters.
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kSuffixBytes = 10 + 1 + 6;

// ".NAME.tmp-"; for a name near the limit, the name's head (cut between characters) and a hash
// of the whole name, so that the temporary name fits and two long names still differ.
std::u8string TemporaryPrefix(const fs::path& target) {
    const std::u8string name = target.filename().u8string();
    std::u8string prefix = u8"." + name + u8".tmp-";
    if (prefix.size() + kSuffixBytes <= kMaxNameBytes) return prefix;
    std::uint64_t hash = 14695981039346656037ull;
    for (const char8_t c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    std::size_t keep = kMaxNameBytes - kSuffixBytes -
                       std::u8string_view(
                           u8"."
                           u8"-"
                           u8".tmp-")
                           .size() -
                       16;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    prefix = u8"." + name.substr(0, keep) + u8"-";
    for (const char c : std::string_view(hex, 16)) prefix += static_cast<char8_t>(c);
    return prefix + u8".tmp-";
}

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
