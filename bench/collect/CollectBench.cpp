// Whole-shop collection against the simulator, side by side with the bare requests of the same
// pages through WebGet: what the collector adds (parsing, filtering, rows) over the network.
//
// The two are measured in pairs, shop by shop (the bare requests of a shop's pages, then the
// collector on that shop, the order swapped every other shop), because this machine's speed
// drifts by more than the difference being measured: runs of one side after the other compare
// two different moments. Each repetition covers every shop once; the ratio printed is the
// median over the repetitions of collector time over bare time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/MedianRates.h"
#include "bench/common/WholeShopBench.h"
#include "collect/ShopCollector.h"
#include "collect/WholeShopControls.h"
#include "platform/MemoryWindow.h"
#include "sim/demo/DemoPlatform.h"

namespace {

constexpr int kShops = 200;
constexpr int kPages = 5;

using Clock = std::chrono::steady_clock;

corvanta::CollectorConfig config;
std::vector<std::string> userIds;  // shops with at least kPages full pages

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The shop's pages through the collector, with the shop as the only task row.
double CollectShop(corvanta::MemoryWindow& window, const std::string& userId, benchmark::State& state) {
    using corvanta::whole_shop::TaskList;
    auto port = window.PortFor();
    port->ClearRows(TaskList::kName);
    std::vector<std::string> task(TaskList::kCount);
    task[TaskList::kUserId] = userId;
    port->AppendRow(TaskList::kName, std::move(task));
    const Clock::time_point start = Clock::now();
    corvanta::ShopCollector(*port, config);
    const double seconds = Seconds(start);
    if (window.Cell(TaskList::kName, 0, TaskList::kStatus) != corvanta::whole_shop::kDone) {
        state.SkipWithError("a shop failed");
    }
    return seconds;
}

// The same pages through WebGet alone: the collector's shelf request (one WebGet call), with
// nothing done to the answers.
double FetchShop(const std::string& userId, benchmark::State& state) {
    const Clock::time_point start = Clock::now();
    for (int page = 1; page <= kPages; ++page) {
        int status = 0;
        benchmark::DoNotOptimize(corvanta::ShopPageRequest(config, userId, page, status));
        if (status != 200) state.SkipWithError("a request failed");
    }
    return Seconds(start);
}

void BM_ShopCollectorVsBareWebGet(benchmark::State& state) {
    double collector = 0;
    double bare = 0;
    for (auto _ : state) {
        auto window = corvanta::bench::WholeShopWindow(kPages);
        double iterationCollector = 0;
        for (std::size_t shop = 0; shop < userIds.size(); ++shop) {
            if (shop % 2 == 0) {
                bare += FetchShop(userIds[shop], state);
                iterationCollector += CollectShop(*window, userIds[shop], state);
            } else {
                iterationCollector += CollectShop(*window, userIds[shop], state);
                bare += FetchShop(userIds[shop], state);
            }
        }
        collector += iterationCollector;
        state.SetIterationTime(iterationCollector);  // the table shows the collector's time
        window.reset();  // releasing 50 000 rows is not the collector's work (and is not timed)
    }
    const double pages = static_cast<double>(state.iterations()) * kShops * kPages;
    state.counters["bare_us_per_page"] = bare / pages * 1e6;
    state.counters["collector_us_per_page"] = collector / pages * 1e6;
    state.counters["ratio"] = bare > 0 ? collector / bare : 0;
}

BENCHMARK(BM_ShopCollectorVsBareWebGet)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    corvanta::DemoPlatform demo;
    if (!corvanta::bench::StartSimulatedShops(demo, config)) return 1;
    userIds = corvanta::bench::ShopsWithPages(demo.Simulator().Goods(), kShops, kPages);

    corvanta::bench::MedianRateReporter reporter;
    corvanta::bench::RunInterleaved(argc, argv, 11, reporter);
    // How many times longer the collector takes than the bare requests (1.2 = 20 % overhead).
    reporter.PrintMedianCounter("shop_collector_vs_bare_webget", "BM_ShopCollectorVsBareWebGet", "ratio");
    return 0;
}
