#pragma once
// A list as an Excel workbook (.xlsx): the column titles in a frozen header row with an
// auto-filter, text cells as text (a title starting with "=" stays a title, never a formula),
// cells of numeric columns as numbers when their text is a clean number, web links as links,
// and column widths from the list's widths.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "collect/ListColumns.h"
#include "platform/AtomicFile.h"

namespace corvanta {

// Excel's limits. A sheet holds the header row and kMaxSheetRows - 1 rows; later rows continue
// on another sheet under the same header. Links beyond the per-sheet count or longer than the
// URL limit stay as text.
inline constexpr std::size_t kMaxSheetRows = 1048576;
inline constexpr std::size_t kMaxSheetLinks = 65530;
inline constexpr std::size_t kMaxLinkLength = 255;

// True for "12", "-3", "0.5", "19.90": a number Excel keeps exactly as written. Leading zeros
// ("007"), signs other than a leading "-", exponents, blanks, thousands separators and more
// than 15 digits would change on the way, so such texts stay text.
bool IsCleanNumber(std::string_view text);

// True for a text that is an http or https address and nothing else.
bool IsWebLink(std::string_view text);

// Writes the workbook into `file`, opened on a regular file (a device or FIFO cannot take a
// workbook, which is assembled at the end), and commits it. On failure *error says why and
// `file` still holds its temporary file, for the caller to Discard.
bool WriteWorkbook(AtomicFile& file, const std::vector<ListColumn>& columns,
                   const std::vector<std::vector<std::string>>& rows, std::string* error,
                   std::size_t maxSheetRows = kMaxSheetRows);

// Open, write and commit in one call; on failure the target is untouched.
bool WriteWorkbook(const std::filesystem::path& path, const std::vector<ListColumn>& columns,
                   const std::vector<std::vector<std::string>>& rows, std::string* error,
                   std::size_t maxSheetRows = kMaxSheetRows);

}  // namespace corvanta
