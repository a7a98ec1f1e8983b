/*
 * Turns titles and rows into CSV, as one UTF-8 string or as GB18030 bytes, and proposes a file
 * name from a local time. Both builders write their lines through AppendLine and AppendField, so
 * quoting and the guard against formulas come out the same in either encoding. Nothing is kept
 * between calls.
 */
#include "collect/CsvText.h"

#include <cctype>

#include "platform/LocalTime.h"
#include "platform/TextCodec.h"

namespace corvanta {

namespace {
// An optional sign, digits with an optional fraction, an optional exponent, nothing else.
bool IsNumber(std::string_view text) {
    // One cursor moves through the text, and the text is a number if the cursor reaches the end:
    // "-1.5e3" does, while "-1+2" stops at the second sign.
    size_t i = 0;
    auto digits = [&] {
        const size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t count = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        count += digits();
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // a lone "-" do not.
    if (count == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == text.size();
}

bool RunsAsFormula(std::string_view cell) {
    if (cell.empty()) return false;
    const char first = cell.front();
    // A leading tab or carriage return is skipped by some spreadsheets before they look for "=".
    if (first == '\t' || first == '\r') return true;
    // IsNumber accepts no leading "=" or "@", so the exception serves signed figures: "-12.5"
    // stays as it is, "-5+A1" is guarded.
    return (first == '=' || first == '+' || first == '-' || first == '@') && !IsNumber(cell);
}

// Appends the field in place: a temporary string per cell costs more than the text itself.
void AppendField(std::string& text, std::string_view cell) {
    const bool formula = RunsAsFormula(cell);
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
        if (formula) text += '\'';
        text += cell;
        return;
    }
    text += '"';
    // The guard goes inside the quotes so that it belongs to the cell's text: =1,2 is written as
    // "'=1,2".
    if (formula) text += '\'';
    for (std::size_t at = 0;;) {
        const std::size_t quote = cell.find('"', at);
        if (quote == std::string_view::npos) {
            text += cell.substr(at);
            break;
        }
        // Copies up to and including the quote, then adds its double; the search goes on behind
        // the original, so the added one is not met again.
        text += cell.substr(at, quote + 1 - at);
        text += '"';
        at = quote + 1;
    }
    text += '"';
}

// Writes no line end. The callers put CR LF between lines, which is how the last row stays without
// one.
void AppendLine(std::string& text, const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) text += ',';
        AppendField(text, cells[i]);
    }
}

// About the size of the text, measured first: a text of megabytes grown step by step is copied
// several times on the way.
std::size_t ExpectedSize(const std::vector<std::vector<std::string>>& rows) {
    std::size_t size = 0;
    for (const std::vector<std::string>& cells : rows) {
        for (const std::string& cell : cells) size += cell.size() + 1;
        size += 2;
    }
    // The margin makes room for the titles, quotes and guards. The figure is used for reserve()
    // alone, so a low guess costs a reallocation and no text.
    return size + size / 16 + 256;
}
}  // namespace

std::string CsvField(std::string_view cell) {
    std::string field;
    AppendField(field, cell);
    return field;
}

std::string BuildCsvText(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows) {
    std::string text;
    text.reserve(ExpectedSize(rows));
    AppendLine(text, titles);
    text += "\r\n";
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) text += "\r\n";
        AppendLine(text, rows[r]);
    }
    return text;
}

std::string BuildCsvGb18030(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows) {
    std::string bytes;
    bytes.reserve(ExpectedSize(rows));
    std::string line;
    AppendLine(line, titles);
    line += "\r\n";
    AppendGb18030(bytes, line);
    for (size_t r = 0; r < rows.size(); ++r) {
        // The same buffer serves the next row. Cutting at line ends also means the encoder is
        // handed whole characters.
        line.clear();
        if (r > 0) line += "\r\n";
        AppendLine(line, rows[r]);
        AppendGb18030(bytes, line);
    }
    return bytes;
}

std::string ProposedCsvName(const std::tm& t) {
    std::string name = "表格文件_" + std::to_string(t.tm_year + 1900) + "年" + std::to_string(t.tm_mon + 1) + "月" +
                       std::to_string(t.tm_mday) + "日";
    // The smallest part that is not zero decides where the name ends, and zeros before it are
    // kept: 10:00:05 gives "10时0分5秒", 10:30:00 gives "10时30分".
    if (t.tm_sec != 0) {
        return name + std::to_string(t.tm_hour) + "时" + std::to_string(t.tm_min) + "分" + std::to_string(t.tm_sec) +
               "秒";
    }
    if (t.tm_min != 0) return name + std::to_string(t.tm_hour) + "时" + std::to_string(t.tm_min) + "分";
    if (t.tm_hour != 0) return name + std::to_string(t.tm_hour) + "时";
    return name;
}

std::string ProposedCsvName() {
    std::tm local{};
    ToLocalTime(std::time(nullptr), local);
    return ProposedCsvName(local);
}

}  // namespace corvanta
