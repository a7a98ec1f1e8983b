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
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "net/DeploymentSettings.h"
#include "sim/demo/DemoPlatform.h"
#include "sim/platform/Simulator.h"

namespace {

// The pool answers 20 items a page.
constexpr long long kRowsPerPage = 20;

std::map<long long, double> peakMegabytes;
std::filesystem::path settingsFile, tokenFile;

// Runs the program as a child and returns its peak resident set in MB (-1 on failure).
double RunAndMeasure(long long rows) {
    std::string folder = (std::filesystem::temp_directory_path() / "corvanta-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) return -1;
    const std::string output = folder + "/pool.csv";
    const std::string pages = std::to_string(rows / kRowsPerPage);
    const pid_t child = fork();
    if (child == 0) {
        FILE* input = std::tmpfile();
        std::fputs("口红\n", input);
        std::rewind(input);
        dup2(fileno(input), STDIN_FILENO);
        execl(CORVANTA_CLI, CORVANTA_CLI, "--settings", settingsFile.c_str(), "pool", "--pages", pages.c_str(),
              "--token-file", tokenFile.c_str(), "--quiet", "--output", output.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    const bool ok = child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0 && std::filesystem::file_size(output) > 0;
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
    }
    return 0;
}
