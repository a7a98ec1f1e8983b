// Whole-shop collection against the simulator, side by side with the bare requests of the same
// pages through WebGet: what the collector adds (parsing, filtering, rows) over the network.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/MedianRates.h"
#include "collect/ListColumns.h"
#include "collect/ShopCollector.h"
#include "net/WebRequest.h"
#include "platform/MemoryWindow.h"
#include "sim/demo/DemoPlatform.h"

namespace {

constexpr int kShops = 200;
constexpr int kPages = 5;

corvanta::DemoPlatform* platform = nullptr;
corvanta::CollectorConfig config;
std::vector<std::string> userIds;  // shops with at least kPages full pages

void PickShops() {
    const corvanta::sim::Catalog& goods = platform->Simulator().Goods();
    for (long long id = 100000; static_cast<int>(userIds.size()) < kShops; ++id) {
        const auto shop = goods.FindShop(std::to_string(id));
        if (shop && shop->productCount >= kPages * corvanta::sim::kShelfPageSize) userIds.push_back(shop->userId);
    }
}

void RunShops(corvanta::MemoryWindow& window, benchmark::State& state);

void BM_ShopCollector(benchmark::State& state) {
    for (auto _ : state) {
        // Setting up and tearing down the in-memory window is not the collector's work.
        state.PauseTiming();
        auto window = std::make_unique<corvanta::MemoryWindow>();
        RunShops(*window, state);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kShops * kPages);
}

void RunShops(corvanta::MemoryWindow& window, benchmark::State& state) {
    {
        for (const std::string& list : corvanta::ListNames()) window.AddList(list, corvanta::ColumnTitles(list));
        for (const std::string& id : userIds) window.AppendRow("list_task", {"", id, "", "", "", "", ""});
        window.SetText("过滤_采集页数", std::to_string(kPages));
        window.SetText("过滤_价格1", "0");
        window.SetText("过滤_价格2", "999999");
        window.SetText("过滤_销量1", "0");
        window.SetText("过滤_销量2", "999999");
        auto port = window.PortFor();
        state.ResumeTiming();
        corvanta::ShopCollector(*port, config);
        if (window.Cell("list_task", kShops - 1, 3) != "采集完成") state.SkipWithError("a shop failed");
    }
}

void BM_BareWebGet(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& id : userIds) {
            for (int page = 1; page <= kPages; ++page) {
                int status = 0;
                std::string cookie = config.miniProgramCookie;
                benchmark::DoNotOptimize(corvanta::WebGet(
                    "https://" + config.miniProgramHost + "/rest/app/gmp/main/ks/program/shelf/list?__NS_sig3=" +
                        config.nsSig3 + "&userId=" + id + "&page=" + std::to_string(page),
                    true, &cookie, nullptr, {}, nullptr, &status));
                if (status != 200) state.SkipWithError("a request failed");
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kShops * kPages);
}

BENCHMARK(BM_ShopCollector)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareWebGet)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    corvanta::DemoPlatform demo;
    std::string error;
    if (!demo.Start(&error)) {
        std::fprintf(stderr, "the simulator did not start: %s\n", error.c_str());
        return 1;
    }
    platform = &demo;
    config = demo.Config();
    config.shelfPagePauseMs = 0;
    PickShops();

    corvanta::bench::MedianRateReporter reporter;
    corvanta::bench::RunInterleaved(argc, argv, 11, reporter);
    // How many times longer the collector takes than the bare requests (1.2 = 20 % overhead).
    reporter.PrintRatio("shop_collector_vs_bare_webget", "BM_BareWebGet", "BM_ShopCollector");
    return 0;
}
