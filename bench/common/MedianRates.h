#pragma once
// Comparisons between benchmarks of one run: each benchmark's median items per second over
// interleaved repetitions, since on a shared machine one run says more about the load than
// about the code; or the median of a ratio that one benchmark measured itself in pairs.
// Printed after the table as "ratio NAME: VALUE".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::bench {

class MedianRateReporter : public benchmark::ConsoleReporter {
public:
    MedianRateReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            for (const auto& [counter, value] : run.counters) {
                counterMedians_[run.run_name.function_name + "/" + counter] = value.value;
            }
            const auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end()) medians_[run.run_name.function_name] = rate->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The rate of `a` over the rate of `b`.
    void PrintRatio(const char* name, const std::string& a, const std::string& b) const {
        const auto top = medians_.find(a);
        const auto bottom = medians_.find(b);
        if (top == medians_.end() || bottom == medians_.end() || bottom->second <= 0) return;
        std::printf("ratio %s: %.3f\n", name, top->second / bottom->second);
    }

    // A ratio a benchmark measured itself, as the counter `counter`: its median.
    void PrintMedianCounter(const char* name, const std::string& benchmark, const std::string& counter) const {
        const auto found = counterMedians_.find(benchmark + "/" + counter);
        if (found != counterMedians_.end()) std::printf("ratio %s: %.3f\n", name, found->second);
    }

    // A figure a benchmark measured, as the counter `counter`: its median.
    void PrintMedianFigure(const char* name, const std::string& benchmark, const std::string& counter) const {
        const auto found = counterMedians_.find(benchmark + "/" + counter);
        if (found != counterMedians_.end()) std::printf("figure %s: %.3f\n", name, found->second);
    }

private:
    std::map<std::string, double> medians_;
    std::map<std::string, double> counterMedians_;
};

// Runs every registered benchmark through `reporter`, with `repetitions` interleaved
// repetitions unless the command line names its own.
inline void RunInterleaved(int argc, char** argv, int repetitions, MedianRateReporter& reporter) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitionOption = "--benchmark_repetitions=" + std::to_string(repetitions);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    const bool given = std::any_of(arguments.begin(), arguments.end(), [](char* argument) {
        return std::string_view(argument).rfind("--benchmark_repetitions", 0) == 0;
    });
    if (!given) {
        arguments.push_back(repetitionOption.data());
        arguments.push_back(interleave.data());
    }
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

}  // namespace corvanta::bench
