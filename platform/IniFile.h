#pragma once
// An INI file read and written the way the Windows private-profile functions treat one:
// section and key names compare case-insensitively (ASCII), the first matching section and key
// win, values lose their surrounding blanks and one pair of matching quotes. A rewrite keeps
// every other line (comments, unknown sections, duplicates) in its place.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

class IniFile {
public:
    // False when the file is missing or unreadable; the content is then empty.
    bool Load(const std::filesystem::path& path);
    // For a read-modify-write: a missing file is an empty start, but a file that exists and
    // cannot be read gives false, so that saving does not wipe what could not be read.
    bool LoadForUpdate(const std::filesystem::path& path);
    // UTF-8 text, with or without BOM; LF or CR LF lines.
    void LoadText(std::string_view utf8Text);

    std::string Value(std::string_view section, std::string_view key, std::string_view fallback = {}) const;
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    // A value cannot span lines: it is cut at its first line break, which is also all that a
    // reader of the file would get back.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);
    void RemoveKey(std::string_view section, std::string_view key);

    std::string Text() const;  // UTF-8, CR LF after every line
    // GB18030, replaced atomically.
    bool Save(const std::filesystem::path& path, std::string* error = nullptr, bool ownerOnly = false) const;

private:
    struct Line {
        std::string text;     // as read, without the line break
        std::string section;  // for a section header: its name
        std::string key;      // for a key line: its name
        bool header = false;
    };
    // Index of the header line of the first matching section, or npos.
    std::size_t FindSection(std::string_view section) const;
    std::size_t FindKey(std::size_t header, std::string_view key) const;

    std::vector<Line> lines_;
};

}  // namespace corvanta
