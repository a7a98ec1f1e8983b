// Exporting 100 000 whole-shop result rows as a workbook, side by side with the CSV export of
// the same rows (the text built and encoded to GB18030 line by line, then written in one step, as
// the window does).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <xlsxwriter.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/common/MedianRates.h"
#include "collect/CsvText.h"
#include "collect/ListColumns.h"
#include "collect/WholeShopControls.h"
#include "collect/Workbook.h"
#include "platform/AtomicFile.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = 100000;

const fs::path& Folder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "corvanta-bench-export-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

const std::vector<ListColumn>& Columns() {
    static const std::vector<ListColumn> columns = ColumnsOf(whole_shop::ResultList::kName);
    return columns;
}

const std::vector<std::vector<std::string>>& Rows() {
    static const std::vector<std::vector<std::string>> rows = [] {
        std::vector<std::vector<std::string>> all;
        all.reserve(kRows);
        for (int r = 1; r <= kRows; ++r) {
            const std::string id = std::to_string(4000000000LL + r);
            all.push_back({std::to_string(r), "夏季新款连衣裙 女装 显瘦 " + std::to_string(r % 977) + "号款",
                           "https://www.kwaixiaodian.com/item/" + id, std::to_string(r % 5000),
                           std::to_string(r % 300) + "." + std::to_string(r % 100), "3" + std::to_string(r % 99999),
                           "https://p1.kwaicdn.com/img/" + id + ".jpg"});
        }
        return all;
    }();
    return rows;
}

void BM_CsvExport(benchmark::State& state) {
    const fs::path path = Folder() / "rows.csv";
    std::vector<std::string> titles;
    for (const ListColumn& column : Columns()) titles.push_back(column.title);
    for (auto _ : state) {
        if (!WriteFileAtomically(path, BuildCsvGb18030(titles, Rows()))) {
            state.SkipWithError("CSV export failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
}
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorkbookExport(benchmark::State& state) {
    const fs::path path = Folder() / "rows.xlsx";
    std::string error;
    for (auto _ : state) {
        if (!WriteWorkbook(path, Columns(), Rows(), &error)) state.SkipWithError(error.c_str());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
}
BENCHMARK(BM_WorkbookExport)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same cells handed to the library with every decision made beforehand (number, link or
// text): what the workbook costs with no work of ours, the floor under BM_WorkbookExport.
struct PreparedCell {
    enum Kind { kText, kNumber, kLink } kind = kText;
    double number = 0;
};

const std::vector<std::vector<PreparedCell>>& PreparedCells() {
    static const std::vector<std::vector<PreparedCell>> cells = [] {
        std::vector<std::vector<PreparedCell>> all;
        all.reserve(kRows);
        std::size_t links = 0;
        for (const std::vector<std::string>& row : Rows()) {
            std::vector<PreparedCell>& prepared = all.emplace_back(row.size());
            for (std::size_t c = 0; c < row.size(); ++c) {
                const std::string& text = row[c];
                if (Columns()[c].numeric && IsCleanNumber(text)) {
                    prepared[c].kind = PreparedCell::kNumber;
                    std::from_chars(text.data(), text.data() + text.size(), prepared[c].number);
                } else if (IsWebLink(text) && links < kMaxSheetLinks) {
                    prepared[c].kind = PreparedCell::kLink;
                    ++links;
                }
            }
        }
        return all;
    }();
    return cells;
}

// The library's own time for the cells; with `links` false the links go in as plain text, which
// shows what the hyperlinks cost and what the library costs without any.
void WriteWithLibraryAlone(benchmark::State& state, bool links) {
    const fs::path path = Folder() / "library.xlsx";
    const std::vector<ListColumn>& columns = Columns();
    for (auto _ : state) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
        lxw_format* bold = workbook_add_format(book);
        format_set_bold(bold);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "数据");
        const auto last = static_cast<lxw_col_t>(columns.size() - 1);
        for (lxw_col_t c = 0; c <= last; ++c) {
            worksheet_set_column_pixels(sheet, c, c, static_cast<std::uint32_t>(columns[c].width), nullptr);
        }
        worksheet_freeze_panes(sheet, 1, 0);
        worksheet_autofilter(sheet, 0, 0, kRows, last);
        for (lxw_col_t c = 0; c <= last; ++c) worksheet_write_string(sheet, 0, c, columns[c].title.c_str(), bold);
        for (lxw_row_t r = 0; r < kRows; ++r) {
            const std::vector<std::string>& row = Rows()[r];
            const std::vector<PreparedCell>& prepared = PreparedCells()[r];
            for (lxw_col_t c = 0; c < row.size(); ++c) {
                const char* text = row[c].c_str();
                switch (prepared[c].kind) {
                    case PreparedCell::kNumber:
                        worksheet_write_number(sheet, r + 1, c, prepared[c].number, nullptr);
                        break;
                    case PreparedCell::kLink:
                        if (links) {
                            worksheet_write_url_opt(sheet, r + 1, c, text, nullptr, text, nullptr);
                        } else {
                            worksheet_write_string(sheet, r + 1, c, text, nullptr);
                        }
                        break;
                    case PreparedCell::kText:
                        worksheet_write_string(sheet, r + 1, c, text, nullptr);
                        break;
                }
            }
        }
        if (workbook_close(book) != LXW_NO_ERROR) state.SkipWithError("the library could not write the workbook");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_WorkbookLibraryAlone(benchmark::State& state) { WriteWithLibraryAlone(state, true); }
BENCHMARK(BM_WorkbookLibraryAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorkbookLibraryWithoutLinks(benchmark::State& state) { WriteWithLibraryAlone(state, false); }
BENCHMARK(BM_WorkbookLibraryWithoutLinks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvanta

int main(int argc, char** argv) {
    corvanta::PreparedCells();  // built once, outside the timings
    corvanta::bench::MedianRateReporter reporter;
    corvanta::bench::RunInterleaved(argc, argv, 5, reporter);
    // The workbook's time over the CSV's (target: at most 3).
    reporter.PrintRatio("xlsx_vs_csv_export", "BM_CsvExport", "BM_WorkbookExport");
    // What the library alone takes for the same cells, over the CSV's time and under ours.
    reporter.PrintRatio("xlsx_library_alone_vs_csv_export", "BM_CsvExport", "BM_WorkbookLibraryAlone");
    reporter.PrintRatio("xlsx_export_vs_library_alone", "BM_WorkbookLibraryAlone", "BM_WorkbookExport");
    // The library with the links as plain text, over the CSV's time: the floor without hyperlinks.
    reporter.PrintRatio("xlsx_library_without_links_vs_csv_export", "BM_CsvExport", "BM_WorkbookLibraryWithoutLinks");
    std::error_code ignored;
    for (const auto& [figure, file] :
         {std::pair{"csv_export_bytes", "rows.csv"}, std::pair{"xlsx_export_bytes", "rows.xlsx"}}) {
        const auto bytes = std::filesystem::file_size(corvanta::Folder() / file, ignored);
        if (!ignored) std::printf("figure %s: %.0f\n", figure, static_cast<double>(bytes));  // absent when filtered out
    }
    std::filesystem::remove_all(corvanta::Folder(), ignored);
    return 0;
}
