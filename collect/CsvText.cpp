#include "collect/CsvText.h"

#include <cctype>

#include "platform/LocalTime.h"

namespace corvanta {

namespace {
// An optional sign, digits with an optional fraction, an optional exponent, nothing else.
bool IsNumber(std::string_view text) {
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
    return (first == '=' || first == '+' || first == '-' || first == '@') && !IsNumber(cell);
}

void AppendLine(std::string& text, const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) text += ',';
        text += CsvField(cells[i]);
    }
}
}  // namespace

std::string CsvField(std::string_view cell) {
    std::string field;
    if (RunsAsFormula(cell)) field += '\'';
    field += cell;
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string BuildCsvText(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows) {
    std::string text;
    AppendLine(text, titles);
    text += "\r\n";
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) text += "\r\n";
        AppendLine(text, rows[r]);
    }
    return text;
}

std::string ProposedCsvName(const std::tm& t) {
    std::string name = "表格文件_" + std::to_string(t.tm_year + 1900) + "年" + std::to_string(t.tm_mon + 1) + "月" +
                       std::to_string(t.tm_mday) + "日";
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
