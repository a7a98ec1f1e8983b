#pragma once
// Writing a result list: the CSV of the window's export (GB18030 unless asked for UTF-8), or
// JSON lines (one object per row, keys are the column titles, always UTF-8).
#include <string>
#include <vector>

namespace corvanta::cli {

enum class OutputFormat { Csv, JsonLines };

struct OutputOptions {
    OutputFormat format = OutputFormat::Csv;
    bool utf8 = false;       // CSV only: UTF-8 instead of GB18030
    std::string path = "-";  // "-" = standard output
};

std::string FormatResults(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows,
                          const OutputOptions& options);

// To the file (replaced atomically) or to standard output. False with *error on failure.
bool WriteResults(const std::string& bytes, const OutputOptions& options, std::string* error);

}  // namespace corvanta::cli
