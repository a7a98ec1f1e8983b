// Flash-sale creation of 1 000 products against the simulator, side by side with the bare
// requests of the same rows (the detail GET and the creation POST with the very same bodies,
// through WebGet and WebPost alone): what the feature adds (reading the detail, pricing, the
// body, the window) over the network.
//
// Measured in pairs, 50 rows at a time (the bare requests of a block, then the feature on it,
// the order swapped every other block), because this machine's speed drifts by more than the
// difference being measured. The console forgets its flash sales before each side of a block,
// so both sides get the same answers. The ratio printed is the median over the repetitions of
// feature time over bare time.
//
// The same pairing measures the results journal: the feature on a block with every row's
// intent and outcome journaled, against the feature alone ("store_journal_overhead").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/MedianRates.h"
#include "collect/ListColumns.h"
#include "journal/StoreJournal.h"
#include "platform/MemoryWindow.h"
#include "sim/demo/DemoPlatform.h"
#include "store/ConsoleRequests.h"
#include "store/FlashSaleCreation.h"
#include "store/StoreControls.h"
#include "store/StoreSession.h"

namespace {

using namespace corvanta;
using Clock = std::chrono::steady_clock;

constexpr int kProducts = 1000;
constexpr int kBlock = 50;

DemoPlatform* platform = nullptr;
StoreConfig config;
StoreSession* session = nullptr;
std::vector<std::string> shopIds;           // the shop's products, listed once
std::map<std::string, std::string> bodyOf;  // the creation body the feature sends for a product

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string RowId(int row) { return shopIds[static_cast<std::size_t>(row) % shopIds.size()]; }

std::unique_ptr<MemoryWindow> BlockWindow(int first) {
    auto window = std::make_unique<MemoryWindow>();
    DeclareMainWindow(*window);
    window->SetText(store::kDiscountBox, "95");
    window->SetText(store::kCreationPauseBox, "0");
    for (int row = first; row < first + kBlock; ++row) {
        std::vector<std::string> cells(store::kProductColumnCount);
        cells[store::kProductId] = RowId(row);
        window->AppendRow(store::kProductList, std::move(cells));
    }
    return window;
}

double FeatureBlock(int first, benchmark::State& state) {
    auto window = BlockWindow(first);
    auto port = window->PortFor();
    platform->Simulator().ClearFlashSales();
    const Clock::time_point start = Clock::now();
    FlashSaleCreation(*port, config, *session);
    const double seconds = Seconds(start);
    if (window->Cell(store::kProductList, 0, store::kProductStatus).empty()) state.SkipWithError("a row failed");
    return seconds;
}

std::filesystem::path journalPath;

double JournaledBlock(int first, benchmark::State& state) {
    auto window = BlockWindow(first);
    auto port = window->PortFor();
    platform->Simulator().ClearFlashSales();
    std::string error;
    auto journal = Journal::Open(journalPath, &error);
    if (!journal) {
        state.SkipWithError(error.c_str());
        return 0;
    }
    const Clock::time_point start = Clock::now();
    auto run = StoreRunJournal::Begin(*journal, "flash-create", store::kProductList, window->Rows(store::kProductList),
                                      {}, &error);
    if (!run) {
        state.SkipWithError(error.c_str());
        return 0;
    }
    FlashSaleCreation(*port, config, *session, run.get());
    if (!run->End(true, &error)) state.SkipWithError(error.c_str());
    const double seconds = Seconds(start);
    if (window->Cell(store::kProductList, 0, store::kProductStatus).empty()) state.SkipWithError("a row failed");
    return seconds;
}

void BM_FlashSaleCreationJournalVsWithout(benchmark::State& state) {
    double journaled = 0;
    double plain = 0;
    for (auto _ : state) {
        double iterationJournaled = 0;
        for (int block = 0; block * kBlock < kProducts; ++block) {
            const int first = block * kBlock;
            if (block % 2 == 0) {
                plain += FeatureBlock(first, state);
                iterationJournaled += JournaledBlock(first, state);
            } else {
                iterationJournaled += JournaledBlock(first, state);
                plain += FeatureBlock(first, state);
            }
        }
        platform->Simulator().Server().ClearRequests();
        journaled += iterationJournaled;
        state.SetIterationTime(iterationJournaled);
    }
    const double rows = static_cast<double>(state.iterations()) * kProducts;
    state.counters["journaled_us_per_product"] = journaled / rows * 1e6;
    state.counters["plain_us_per_product"] = plain / rows * 1e6;
    state.counters["ratio"] = plain > 0 ? journaled / plain : 0;
}

BENCHMARK(BM_FlashSaleCreationJournalVsWithout)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

double BareBlock(int first, benchmark::State& state) {
    platform->Simulator().ClearFlashSales();
    const Clock::time_point start = Clock::now();
    for (int row = first; row < first + kBlock; ++row) {
        const std::string id = RowId(row);
        int status = 0;
        benchmark::DoNotOptimize(ProductDetailRequest(config, *session, id, status));
        if (status != 200) state.SkipWithError("a detail request failed");
        benchmark::DoNotOptimize(FlashSaleCreateRequest(config, *session, bodyOf[id], status));
        if (status != 200) state.SkipWithError("a creation request failed");
    }
    return Seconds(start);
}

void BM_FlashSaleCreationVsBareRequests(benchmark::State& state) {
    double feature = 0;
    double bare = 0;
    for (auto _ : state) {
        double iterationFeature = 0;
        for (int block = 0; block * kBlock < kProducts; ++block) {
            const int first = block * kBlock;
            if (block % 2 == 0) {
                bare += BareBlock(first, state);
                iterationFeature += FeatureBlock(first, state);
            } else {
                iterationFeature += FeatureBlock(first, state);
                bare += BareBlock(first, state);
            }
        }
        platform->Simulator().Server().ClearRequests();
        feature += iterationFeature;
        state.SetIterationTime(iterationFeature);
    }
    const double rows = static_cast<double>(state.iterations()) * kProducts;
    state.counters["bare_us_per_product"] = bare / rows * 1e6;
    state.counters["feature_us_per_product"] = feature / rows * 1e6;
    state.counters["ratio"] = bare > 0 ? feature / bare : 0;
}

BENCHMARK(BM_FlashSaleCreationVsBareRequests)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The shop's products, and the body the feature sends for each, taken from the console's log.
bool Prepare() {
    for (int i = 0;; ++i) {
        const auto product = platform->Simulator().MerchantProduct(i);
        if (!product) break;
        shopIds.push_back(std::to_string(product->itemId));
    }
    if (shopIds.empty()) return false;
    auto window = BlockWindow(0);
    for (std::size_t row = kBlock; row < shopIds.size(); ++row) {
        std::vector<std::string> cells(store::kProductColumnCount);
        cells[store::kProductId] = shopIds[row];
        window->AppendRow(store::kProductList, std::move(cells));
    }
    auto port = window->PortFor();
    platform->Simulator().Server().ClearRequests();
    FlashSaleCreation(*port, config, *session);
    std::vector<std::string> bodies;
    for (const sim::SimRequest& request : platform->Simulator().Server().Requests()) {
        if (request.path == "/rest/app/tts/marketing/seckill/create") bodies.push_back(request.body);
    }
    // A product whose every SKU would sell at 0 sends nothing; such a product has no body.
    std::size_t next = 0;
    for (std::size_t row = 0; row < shopIds.size(); ++row) {
        const std::string status = window->Cell(store::kProductList, static_cast<int>(row), store::kProductStatus);
        if (status.rfind("SKU ", 0) == 0 || next >= bodies.size()) continue;
        bodyOf[shopIds[row]] = bodies[next++];
    }
    platform->Simulator().Server().ClearRequests();
    return next == bodies.size();
}

}  // namespace

int main(int argc, char** argv) {
    DemoPlatform demo;
    std::string error;
    if (!demo.Start(&error)) {
        std::fprintf(stderr, "the simulator did not start: %s\n", error.c_str());
        return 1;
    }
    platform = &demo;
    // Every product starts without a running sale, as each block does.
    demo.Simulator().ClearFlashSales();
    journalPath =
        std::filesystem::temp_directory_path() / ("corvanta-bench-store-" + std::to_string(getpid()) + ".sqlite");
    config = StoreConfigFrom(demo.Deployment());
    StoreSession merchant(demo.Simulator().MerchantLogin());
    session = &merchant;
    if (!Prepare()) {
        std::fprintf(stderr, "the flash-sale bodies could not be taken from a first run\n");
        return 1;
    }

    bench::MedianRateReporter reporter;
    bench::RunInterleaved(argc, argv, 5, reporter);
    // How many times longer the feature takes than the bare requests (1.2 = 20 % overhead).
    reporter.PrintMedianCounter("flash_create_vs_bare_requests", "BM_FlashSaleCreationVsBareRequests", "ratio");
    // The journal's share of a creation run (1.03 = 3 % slower with every row journaled).
    reporter.PrintMedianCounter("store_journal_overhead", "BM_FlashSaleCreationJournalVsWithout", "ratio");
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(journalPath.string() + suffix);
    return 0;
}
