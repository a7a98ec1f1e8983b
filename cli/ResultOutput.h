#pragma once
// Writing a list: the CSV of the window's export (GB18030 unless asked for UTF-8), JSON lines
// (one object per row under short stable keys, always UTF-8), or an Excel workbook like the
// window's. A workbook is assembled when the run ends, so its rows are kept until then and it
// needs a regular file. Rows are written as they arrive,
// to standard output, to a device or FIFO in place, or to a temporary file that replaces the
// target file when the run ends (AtomicFile), so memory stays flat however long the list grows.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "collect/ListColumns.h"
#include "platform/AtomicFile.h"

namespace corvanta::cli {

enum class OutputFormat { Csv, JsonLines, Workbook };

struct OutputOptions {
    OutputFormat format = OutputFormat::Csv;
    bool utf8 = false;       // CSV only: UTF-8 instead of GB18030
    std::string path = "-";  // "-" = standard output
};

// The JSON-lines keys of a list's columns, in column order: one table per list, in
// ResultOutput.cpp (the README lists them). Empty for a list without a table.
const std::vector<std::string_view>& JsonKeysOf(std::string_view list);

class ResultWriter {
public:
    // `list` names the list (for its JSON keys), `titles` are its column titles.
    ResultWriter(OutputOptions options, std::string_view list, std::vector<std::string> titles);

    // Opens the output and writes the title line, before the first request, so a path that
    // cannot be written fails the run before it starts. False with *error.
    bool Open(std::string* error);
    // One row; once the output failed, the rows are kept in memory for the rescue file.
    void Add(const std::vector<std::string>& cells);
    // Ends the output and puts a file in place. When that fails, whatever did not reach the
    // output goes to a rescue file in the data folder; *error then names it.
    bool Finish(std::string* error);

    // The file being written before it replaces the target (empty for a direct output).
    const std::filesystem::path& TemporaryPath() const { return file_.TemporaryPath(); }

private:
    std::string Line(const std::vector<std::string>& cells) const;
    void Put(std::string_view bytes);
    void Flush();
    bool Rescue(std::string* error);
    bool FinishWorkbook(std::string* error);

    OutputOptions options_;
    std::vector<std::string_view> keys_;
    std::vector<std::string> titles_;
    bool toStdout_ = false;
    AtomicFile file_;
    std::string header_;
    std::string buffer_;
    std::size_t rows_ = 0;
    bool failed_ = false;
    std::string failure_;
    std::string pending_;                         // everything after the failure
    std::vector<ListColumn> columns_;             // a workbook's
    std::vector<std::vector<std::string>> kept_;  // a workbook's rows
};

}  // namespace corvanta::cli
