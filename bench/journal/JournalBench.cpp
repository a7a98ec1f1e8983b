// Whole-shop collection against the simulator with the results journal and without it: what
// recording every page costs the run. The shelf pause is 0, so the journal's share is as large
// as it can be (a real run waits three seconds a page).
//
// The two are measured in pairs, shop by shop (the order swapped every other shop), as the
// machine's speed drifts by more than the difference being measured. The ratio printed is the
// median over the repetitions of the collection's time with the journal over its time without
// (the worker's time, waits for a full queue included). The last commit, made once when a run
// ends, is a fixed cost of tens of milliseconds whatever the run's length (a disk flush): it is
// printed as a figure of its own rather than spread over this short run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/MedianRates.h"
#include "bench/common/WholeShopBench.h"
#include "collect/Collectors.h"
#include "collect/ShopCollector.h"
#include "collect/WholeShopControls.h"
#include "journal/Journal.h"
#include "journal/JournalFeed.h"
#include "journal/JournalWriter.h"
#include "platform/MemoryWindow.h"
#include "sim/demo/DemoPlatform.h"

namespace {

namespace fs = std::filesystem;
namespace tab = corvanta::whole_shop;
using Clock = std::chrono::steady_clock;

constexpr int kShops = 100;
constexpr int kPages = 5;

corvanta::CollectorConfig config;
std::vector<std::string> userIds;
fs::path folder;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One more shop as the last task row: earlier rows are done, so the collector skips them, as in
// a run over many shops.
double CollectShop(corvanta::MemoryWindow& window, const std::string& userId, benchmark::State& state) {
    auto port = window.PortFor();
    std::vector<std::string> task(tab::TaskList::kCount);
    task[tab::TaskList::kUserId] = userId;
    port->AppendRow(tab::TaskList::kName, std::move(task));
    const int row = port->RowCount(tab::TaskList::kName) - 1;
    const Clock::time_point start = Clock::now();
    corvanta::ShopCollector(*port, config);
    const double seconds = Seconds(start);
    if (window.Cell(tab::TaskList::kName, row, tab::TaskList::kStatus) != tab::kDone)
        state.SkipWithError("a shop failed");
    return seconds;
}

void BM_ShopCollectionJournalVsPlain(benchmark::State& state) {
    double journaled = 0, plain = 0, finalCommit = 0;
    int repetition = 0;
    for (auto _ : state) {
        const fs::path path = folder / ("journal-" + std::to_string(repetition++) + ".sqlite");
        std::string error;
        auto journal = corvanta::Journal::Open(path, &error);
        if (!journal) {
            state.SkipWithError(error.c_str());
            return;
        }
        const long long session =
            journal->BeginSession("shop", "pages=5", tab::TaskList::kName, tab::ResultList::kName, &error);
        corvanta::JournalWriter writer(*journal, session);
        const corvanta::Collector& shop = *corvanta::FindCollector("shop");
        corvanta::JournalFeed feed(
            writer, {std::string(shop.taskList), std::string(shop.resultList), shop.statusColumn, shop.isFinal});
        auto withJournal = corvanta::bench::WholeShopWindow(kPages);
        auto without = corvanta::bench::WholeShopWindow(kPages);
        withJournal->SetObserver([&feed](const corvanta::MemoryWindow::Change& change) { feed.Observe(change); });
        double iterationJournaled = 0, iterationPlain = 0;
        for (std::size_t shop = 0; shop < userIds.size(); ++shop) {
            if (shop % 2 == 0) {
                iterationPlain += CollectShop(*without, userIds[shop], state);
                iterationJournaled += CollectShop(*withJournal, userIds[shop], state);
            } else {
                iterationJournaled += CollectShop(*withJournal, userIds[shop], state);
                iterationPlain += CollectShop(*without, userIds[shop], state);
            }
        }
        const Clock::time_point closing = Clock::now();
        feed.Flush();
        writer.Close();
        finalCommit += Seconds(closing);
        if (writer.Failed()) state.SkipWithError("the journal failed");
        journaled += iterationJournaled;
        plain += iterationPlain;
        state.SetIterationTime(iterationJournaled);
        withJournal->SetObserver(nullptr);
    }
    const double pages = static_cast<double>(state.iterations()) * kShops * kPages;
    state.counters["plain_us_per_page"] = plain / pages * 1e6;
    state.counters["journal_us_per_page"] = journaled / pages * 1e6;
    state.counters["ratio"] = plain > 0 ? journaled / plain : 0;
    state.counters["final_commit_ms"] = finalCommit / static_cast<double>(state.iterations()) * 1e3;
}

BENCHMARK(BM_ShopCollectionJournalVsPlain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    corvanta::DemoPlatform demo;
    if (!corvanta::bench::StartSimulatedShops(demo, config)) return 1;
    userIds = corvanta::bench::ShopsWithPages(demo.Simulator().Goods(), kShops, kPages);
    std::string pattern = (fs::temp_directory_path() / "corvanta-bench-journal-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    folder = pattern;

    corvanta::bench::MedianRateReporter reporter;
    corvanta::bench::RunInterleaved(argc, argv, 7, reporter);
    // How many times longer a run takes with the journal (1.05 = 5 % slower).
    reporter.PrintMedianCounter("journal_overhead", "BM_ShopCollectionJournalVsPlain", "ratio");
    reporter.PrintMedianFigure("journal_final_commit_ms", "BM_ShopCollectionJournalVsPlain", "final_commit_ms");
    fs::remove_all(folder);
    return 0;
}
