#pragma once
// The text of a CSV export: the column titles, then one line per row, CR LF between lines.
// Cells that hold a comma, a double quote or a line break are quoted (quotes doubled), so
// nothing is lost; a cell that a spreadsheet would run as a formula is neutralised.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

// UTF-8. The last row is not followed by CR LF; a list without rows gives the title line and
// CR LF.
std::string BuildCsvText(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows);
// The same text as GB18030 bytes (what a CSV export writes), encoded line by line so that the
// whole UTF-8 text is never held beside it.
std::string BuildCsvGb18030(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows);

// One field as written: a leading tab or carriage return, or a leading "=", "+", "-" or "@" on a
// text that is not a number, gets a single quote in front; then quoted when needed.
std::string CsvField(std::string_view cell);

// "表格文件_" + year 年 month 月 day 日, then hour 时 minute 分 second 秒, dropping the trailing
// parts that are zero (nothing after 日 at midnight sharp). No leading zeros.
std::string ProposedCsvName(const std::tm& localTime);
std::string ProposedCsvName();  // for the current local time

}  // namespace corvanta
