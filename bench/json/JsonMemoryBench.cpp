// Peak heap bytes of one parse per byte of input, for both readers, over the shapes a hostile
// answer takes: deep nesting, many empty containers, long strings, many keys, many small numbers.
// Every allocation of the process is counted here (malloc is replaced), so this is a program of
// its own, apart from the speed benchmarks. glibc only.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "json/JsonDocument.h"
#include "json/NativeJsonDocument.h"

// Every heap block of the process passes through these: the readers' arenas take theirs from
// malloc, their stacks from operator new, which takes it from malloc. glibc's own entry points
// do the work; the usable size of each block is what is counted.
extern "C" {
void* __libc_malloc(std::size_t bytes);
void* __libc_calloc(std::size_t count, std::size_t bytes);
void* __libc_realloc(void* pointer, std::size_t bytes);
void* __libc_memalign(std::size_t alignment, std::size_t bytes);
void __libc_free(void* pointer);
}

namespace {

std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

void Count(long long bytes) {
    const long long now = liveBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long peak = peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void* Counted(void* block) {
    if (block) Count(static_cast<long long>(malloc_usable_size(block)));
    return block;
}

void Uncount(void* block) {
    if (block) Count(-static_cast<long long>(malloc_usable_size(block)));
}

}  // namespace

extern "C" {
void* malloc(std::size_t bytes) { return Counted(__libc_malloc(bytes)); }
void* calloc(std::size_t count, std::size_t bytes) { return Counted(__libc_calloc(count, bytes)); }
void* realloc(void* pointer, std::size_t bytes) {
    Uncount(pointer);
    void* grown = __libc_realloc(pointer, bytes);
    if (!grown && bytes != 0) {
        Counted(pointer);  // the old block stays
        return nullptr;
    }
    return Counted(grown);
}
void* memalign(std::size_t alignment, std::size_t bytes) { return Counted(__libc_memalign(alignment, bytes)); }
void* aligned_alloc(std::size_t alignment, std::size_t bytes) { return Counted(__libc_memalign(alignment, bytes)); }
int posix_memalign(void** out, std::size_t alignment, std::size_t bytes) {
    void* block = Counted(__libc_memalign(alignment, bytes));
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}
void free(void* pointer) {
    Uncount(pointer);
    __libc_free(pointer);
}
}

namespace corvanta {
namespace {

constexpr std::size_t kInputBytes = 8u << 20;

std::string Repeat(const std::string& head, const std::string& item, const std::string& tail) {
    std::string text = head;
    while (text.size() + item.size() + tail.size() < kInputBytes) text += item;
    if (text.back() == ',') text.pop_back();
    return text + tail;
}

struct Shape {
    const char* name;
    std::string text;
};

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> list;
        list.push_back({"deep_arrays", std::string(kInputBytes, '[')});
        list.push_back({"empty_objects", Repeat("[", "{},", "]")});
        list.push_back({"empty_arrays", Repeat("[", "[],", "]")});
        list.push_back({"small_numbers", Repeat("[", "0,", "]")});
        list.push_back({"long_strings", Repeat("[", "\"" + std::string(4096, 'x') + "\",", "]")});
        std::string keys = "{";
        for (long long i = 0; keys.size() < kInputBytes; ++i) keys += "\"k" + std::to_string(i) + "\":0,";
        keys.back() = '}';
        list.push_back({"many_keys", keys});
        list.push_back({"products_of_empty_objects", Repeat(R"({"result":1,"products":[)", "{},", "]}")});
        return list;
    }();
    return shapes;
}

// The peak of live heap bytes during `parse`, over the input's size.
template <typename Parse>
void MeasurePeak(benchmark::State& state, const Shape& shape, Parse parse) {
    double ratio = 0;
    for (auto _ : state) {
        const long long before = liveBytes.load();
        peakBytes.store(before);
        parse(shape.text);
        ratio = static_cast<double>(peakBytes.load() - before) / static_cast<double>(shape.text.size());
    }
    state.counters["peak_per_byte"] = ratio;
}

void BM_DocumentPeak(benchmark::State& state) {
    const Shape& shape = Shapes()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(shape.name);
    MeasurePeak(state, shape, [](const std::string& text) {
        JsonDocument document;
        benchmark::DoNotOptimize(document.Parse(text));
    });
}

void BM_NativePeak(benchmark::State& state) {
    const Shape& shape = Shapes()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(shape.name);
    MeasurePeak(state, shape, [](const std::string& text) {
        NativeJsonDocument document;
        benchmark::DoNotOptimize(document.ParseText(text));
    });
}

void AllShapes(benchmark::internal::Benchmark* benchmark) {
    for (std::size_t i = 0; i < Shapes().size(); ++i) benchmark->Arg(static_cast<long>(i));
    benchmark->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DocumentPeak)->Apply(AllShapes);
BENCHMARK(BM_NativePeak)->Apply(AllShapes);

}  // namespace
}  // namespace corvanta

// Keeps each run's counter by benchmark and shape, for the figures after the table.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    FigureReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto found = run.counters.find("peak_per_byte");
            if (found != run.counters.end()) {
                figures_[run.run_name.function_name + "/" + run.report_label] = found->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Print(const std::string& benchmark, const std::string& reader, const std::string& shape) const {
        const auto found = figures_.find(benchmark + "/" + shape);
        if (found == figures_.end()) return;
        std::printf("figure json_peak_bytes_per_input_byte_%s_%s: %.3f\n", reader.c_str(), shape.c_str(),
                    found->second);
    }

private:
    std::map<std::string, double> figures_;
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const corvanta::Shape& shape : corvanta::Shapes()) {
        reporter.Print("BM_DocumentPeak", "document", shape.name);
        reporter.Print("BM_NativePeak", "native", shape.name);
    }
    return 0;
}
