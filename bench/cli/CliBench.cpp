// The command line's peak memory over a long run: `corvanta pool` collecting 100 000 and
// 1 000 000 rows into a file, against the simulator running in this process (so the figure is
// the command line's alone: demo mode would add the simulator's request log). The rows go to
// the file as they arrive, so the peak should not grow with the rows (the goal: under 100 MB for
// a million). Prints "figure NAME: VALUE" lines at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "net/DeploymentSettings.h"
#include "sim/demo/DemoPlatform.h"
#include "sim/platform/Simulator.h"

namespace {

// The simulated pool answers 18 to 20 items a page.
constexpr long long kRowsPerPage = 18;

std::map<long long, double> peakMegabytes;
std::map<long long, long long> rowsCollected;
std::filesystem::path settingsFile, tokenFile;

// The count of the summary line "口红: 采集完成; 采集数量 N" on standard error.
long long CollectedRows(const std::string& errors) {
    const std::string marker = "采集数量 ";
    const auto at = errors.rfind(marker);
    return at == std::string::npos ? 0 : std::atoll(errors.c_str() + at + marker.size());
}

// Runs the program as a child and returns its peak resident set in MB (-1 on failure).
double RunAndMeasure(long long rows) {
    std::string folder = (std::filesystem::temp_directory_path() / "corvanta-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) return -1;
    const std::string output = folder + "/pool.csv";
    const std::string pages = std::to_string(rows / kRowsPerPage + 1);
    const std::string errors = folder + "/stderr.txt";
    const pid_t child = fork();
    if (child == 0) {
        FILE* input = std::tmpfile();
        std::fputs("口红\n", input);
        std::rewind(input);
        dup2(fileno(input), STDIN_FILENO);
        FILE* errorFile = std::fopen(errors.c_str(), "w");
        if (errorFile) dup2(fileno(errorFile), STDERR_FILENO);
        execl(CORVANTA_CLI, CORVANTA_CLI, "--settings", settingsFile.c_str(), "pool", "--pages", pages.c_str(),
              "--token-file", tokenFile.c_str(), "--quiet", "--output", output.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    const bool ok = child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0 && std::filesystem::file_size(output) > 0;
    std::ifstream errorText(errors);
    rowsCollected[rows] = CollectedRows({std::istreambuf_iterator<char>(errorText), std::istreambuf_iterator<char>()});
    std::filesystem::remove_all(folder);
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
    corvanta::sim::Simulator simulator;
    std::string error;
    if (!simulator.Start(&error)) {
        std::fprintf(stderr, "the simulator did not start: %s\n", error.c_str());
        return 1;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "corvanta-bench-settings-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) return 1;
    settingsFile = std::filesystem::path(folder) / "deployment.ini";
    tokenFile = std::filesystem::path(folder) / "token.txt";
    if (!corvanta::SaveDeploymentSettings(corvanta::SimulatedDeployment(simulator), settingsFile, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::ofstream(tokenFile) << simulator.Creds().poolToken;
    std::filesystem::permissions(tokenFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    for (const auto& [rows, megabytes] : peakMegabytes) {
        std::printf("figure cli_peak_rss_mb_%lld_rows: %.1f\n", rows, megabytes);
        std::printf("figure cli_rows_collected_%lld_rows: %lld\n", rows, rowsCollected[rows]);
    }
    return 0;
}
