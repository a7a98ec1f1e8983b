// Exporting 100 000 whole-shop result rows as a workbook, side by side with the CSV export of
// the same rows (the text built, encoded to GB18030 and written in one step, as the window does).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/MedianRates.h"
#include "collect/CsvText.h"
#include "collect/ListColumns.h"
#include "collect/WholeShopControls.h"
#include "collect/Workbook.h"
#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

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
        if (!WriteFileAtomically(path, Utf8ToGb18030(BuildCsvText(titles, Rows())))) {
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

}  // namespace
}  // namespace corvanta

int main(int argc, char** argv) {
    corvanta::Rows();  // built once, outside the timings
    corvanta::bench::MedianRateReporter reporter;
    corvanta::bench::RunInterleaved(argc, argv, 5, reporter);
    // The workbook's time over the CSV's (target: at most 3).
    reporter.PrintRatio("xlsx_vs_csv_export", "BM_CsvExport", "BM_WorkbookExport");
    std::error_code ignored;
    std::printf("figure csv_export_bytes: %.0f\n",
                static_cast<double>(std::filesystem::file_size(corvanta::Folder() / "rows.csv", ignored)));
    std::printf("figure xlsx_export_bytes: %.0f\n",
                static_cast<double>(std::filesystem::file_size(corvanta::Folder() / "rows.xlsx", ignored)));
    std::filesystem::remove_all(corvanta::Folder(), ignored);
    return 0;
}
