/*
 * Holds an INI file as a list of lines, each with its raw text and the section or key name parsed
 * from it. Lookups match the parsed names and then take the value from the raw text, so an edit
 * touches one line and the rest is written back as read. To change a file, call LoadForUpdate, go
 * on only if it returns true, then SetValue or RemoveKey, and Save.
 */
#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

namespace corvanta {

namespace {

constexpr std::size_t npos = std::string::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A trailing CR goes as well as blanks; a leading one stays.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Changes only A to Z, so the bytes of multi-byte UTF-8 letters compare exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// Without a break find_first_of gives npos, and substr then takes the whole text.
std::string_view CutAtLineBreak(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

bool IniFile::Load(const std::filesystem::path& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        lines_.clear();
        return false;
    }
    LoadText(DecodeText(bytes));
    return true;
}

bool IniFile::LoadForUpdate(const std::filesystem::path& path) {
    if (Load(path)) return true;
    std::error_code error;
    // symlink_status does not follow links, so a link to a missing target counts as existing and
    // gives false, as does a status that cannot be read.
    const auto status = std::filesystem::symlink_status(path, error);
    return status.type() == std::filesystem::file_type::not_found;
}

void IniFile::LoadText(std::string_view utf8Text) {
    lines_.clear();
    // Editors that add a BOM to a file that had one leave several.
    while (utf8Text.starts_with("\xEF\xBB\xBF")) utf8Text.remove_prefix(3);
    while (!utf8Text.empty()) {
        const std::size_t end = utf8Text.find('\n');
        std::string_view raw = utf8Text.substr(0, end);
        utf8Text = end == npos ? std::string_view{} : utf8Text.substr(end + 1);
        if (raw.ends_with('\r')) raw.remove_suffix(1);

        Line line;
        line.text = std::string(raw);
        const std::string_view trimmed = Trim(raw);
        // Without a "]" the count is npos - 1, which substr limits to the end of the line.
        if (trimmed.starts_with('[')) {
            // Like the Windows reader: the name runs to the first "]" (or the line's end).
            const std::string_view name = trimmed.substr(1, trimmed.find(']') - 1);
            line.header = true;
            line.section = std::string(Trim(name));
        } else if (const std::size_t equals = trimmed.find('='); equals != npos && !trimmed.starts_with(';')) {
            line.key = std::string(Trim(trimmed.substr(0, equals)));
        }
        lines_.push_back(std::move(line));
    }
}

std::size_t IniFile::FindSection(std::string_view section) const {
    section = Trim(section);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].header && SameName(lines_[i].section, section)) return i;
    }
    return npos;
}

std::size_t IniFile::FindKey(std::size_t header, std::string_view key) const {
    key = Trim(key);
    // The next header ends the search, so a key in a later section of the same name is not found.
    for (std::size_t i = header + 1; i < lines_.size() && !lines_[i].header; ++i) {
        if (!lines_[i].key.empty() && SameName(lines_[i].key, key)) return i;
    }
    return npos;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
    const std::size_t header = FindSection(section);
    if (header == npos) return std::nullopt;
    const std::size_t at = FindKey(header, key);
    if (at == npos) return std::nullopt;
    const std::string& text = lines_[at].text;
    std::string_view value = Trim(std::string_view(text).substr(text.find('=') + 1));
    // At least two characters are needed for a pair, so a value that is a single quote mark stays.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

std::string IniFile::Value(std::string_view section, std::string_view key, std::string_view fallback) const {
    auto value = Find(section, key);
    return value ? std::move(*value) : std::string(fallback);
}

void IniFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    key = CutAtLineBreak(Trim(key));
    section = CutAtLineBreak(Trim(section));
    value = CutAtLineBreak(value);
    if (key.empty()) return;  // a nameless key could never be read back
    std::size_t header = FindSection(section);
    if (header == npos) {
        // The new section goes at the end, so the key search below finds nothing and the key lands
        // right after it.
        lines_.push_back(Line{"[" + std::string(section) + "]", std::string(section), {}, true});
        header = lines_.size() - 1;
    }
    if (const std::size_t at = FindKey(header, key); at != npos) {
        Line& line = lines_[at];
        // Keeps all up to the "=", so the key's own spelling and indent stay: "Port = 1" set to 2
        // becomes "Port =2".
        line.text = line.text.substr(0, line.text.find('=') + 1) + std::string(value);
        return;
    }
    // A new key goes after the section's last key, so blank lines and comments that separate
    // it from the next section stay where they are.
    std::size_t insertAt = header + 1;
    // With the header at 4, keys at 5 and 6 and a blank line at 7, insertAt ends at 7 and the
    // blank moves to 8.
    for (std::size_t i = header + 1; i < lines_.size() && !lines_[i].header; ++i) {
        if (!lines_[i].key.empty()) insertAt = i + 1;
    }
    Line line{std::string(key) + "=" + std::string(value), {}, std::string(key), false};
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
}

void IniFile::RemoveKey(std::string_view section, std::string_view key) {
    const std::size_t header = FindSection(section);
    if (header == npos) return;
    // Only the first match goes; a duplicate further down the section is then the one that Find
    // returns.
    if (const std::size_t at = FindKey(header, key); at != npos) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

std::string IniFile::Text() const {
    std::string text;
    for (const Line& line : lines_) {
        text += line.text;
        text += "\r\n";
    }
    return text;
}

bool IniFile::Save(const std::filesystem::path& path, std::string* error, bool ownerOnly) const {
    return WriteFileAtomically(path, Utf8ToGb18030(Text()), error, ownerOnly);
}

}  // namespace corvanta
