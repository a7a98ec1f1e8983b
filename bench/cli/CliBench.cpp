// The command line's peak memory over a long run: `corvanta shop --pages 0` collecting whole
// shops until 100 000 and then 1 000 000 rows are in the file, against the simulator running in
// this process (so the figure is the command line's alone: demo mode would add the simulator's
// request log). The rows go to the file as they arrive, so the peak should not grow with the
// rows (the goal: under 100 MB for a million). Prints "figure NAME: VALUE" lines at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "net/DeploymentSettings.h"
#include "sim/demo/DemoPlatform.h"
#include "sim/platform/Simulator.h"

namespace {

namespace fs = std::filesystem;

corvanta::sim::Simulator* simulator = nullptr;
fs::path settingsFile;
std::map<long long, double> peakMegabytes;
std::map<long long, long long> rowsCollected;

// User IDs of shops whose products add up to at least `rows` (every product passes the default
// ranges), one a line; *total gets the sum.
std::string ShopsFor(long long rows, long long* total) {
    std::string ids;
    *total = 0;
    for (long long id = 100000; *total < rows; ++id) {
        const auto shop = simulator->Goods().FindShop(std::to_string(id));
        if (!shop) continue;
        ids += shop->userId + "\n";
        *total += shop->productCount;
    }
    return ids;
}

// Runs the program as a child and returns its peak resident set in MB (-1 on failure).
double RunAndMeasure(long long rows) {
    std::string folder = (fs::temp_directory_path() / "corvanta-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) return -1;
    const std::string output = folder + "/shops.csv";
    const std::string input = folder + "/ids.txt";
    std::ofstream(input) << ShopsFor(rows, &rowsCollected[rows]);
    const pid_t child = fork();
    if (child == 0) {
        // A summary line per shop: thousands of them.
        if (FILE* quiet = std::freopen("/dev/null", "w", stderr); quiet == nullptr) _exit(127);
        execl(CORVANTA_CLI, CORVANTA_CLI, "--settings", settingsFile.c_str(), "shop", "--pages", "0", "--pause-ms", "0",
              "--quiet", "--input", input.c_str(), "--output", output.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    const bool ok = child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0 && fs::file_size(output) > 0;
    fs::remove_all(folder);
    return ok ? static_cast<double>(usage.ru_maxrss) / 1024.0 : -1;
}

void BM_CliPeakMemory(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double megabytes = RunAndMeasure(state.range(0));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (megabytes < 0) {
            state.SkipWithError("the command line failed");
            return;
        }
        peakMegabytes[state.range(0)] = megabytes;
        state.counters["peak_mb"] = megabytes;
        state.counters["rows"] = static_cast<double>(rowsCollected[state.range(0)]);
    }
}

BENCHMARK(BM_CliPeakMemory)->Arg(100000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    corvanta::sim::Simulator sim;
    std::string error;
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "the simulator did not start: %s\n", error.c_str());
        return 1;
    }
    simulator = &sim;
    std::string folder = (fs::temp_directory_path() / "corvanta-bench-settings-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) return 1;
    settingsFile = fs::path(folder) / "deployment.ini";
    if (!corvanta::SaveDeploymentSettings(corvanta::SimulatedDeployment(sim), settingsFile, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(folder);
    for (const auto& [rows, megabytes] : peakMegabytes) {
        std::printf("figure cli_peak_rss_mb_%lld_rows: %.1f\n", rows, megabytes);
        std::printf("figure cli_rows_collected_%lld_rows: %lld\n", rows, rowsCollected[rows]);
    }
    return 0;
}
