#include "cli/ResultOutput.h"

#include <cstdio>

#include "collect/CsvText.h"
#include "json/JsonTextWriter.h"
#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

namespace corvanta::cli {

namespace {

std::string JsonLines(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (const auto& row : rows) {
        out += '{';
        for (std::size_t column = 0; column < titles.size(); ++column) {
            if (column > 0) out += ',';
            AppendJsonString(out, titles[column]);
            out += ':';
            AppendJsonString(out, column < row.size() ? row[column] : std::string());
        }
        out += "}\n";
    }
    return out;
}

}  // namespace

std::string FormatResults(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows,
                          const OutputOptions& options) {
    if (options.format == OutputFormat::JsonLines) return JsonLines(titles, rows);
    const std::string csv = BuildCsvText(titles, rows);
    return options.utf8 ? csv : Utf8ToGb18030(csv);
}

bool WriteResults(const std::string& bytes, const OutputOptions& options, std::string* error) {
    if (options.path != "-") return WriteFileAtomically(options.path, bytes, error);
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
        *error = "cannot write to standard output";
        return false;
    }
    return true;
}

}  // namespace corvanta::cli
