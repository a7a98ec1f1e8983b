// Reading the collectors' pages: parse alone, and parse plus every field the collectors read,
// for JsonDocument, NativeJsonDocument and the common C++ JSON libraries, on the same bytes.
// After the runs it prints "ratio NAME: VALUE" lines (time of the first over the second).
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json/JsonDocument.h"
#include "json/NativeJsonDocument.h"
#include "sim/platform/Catalog.h"

namespace {

using corvanta::JsonDocument;
using corvanta::NativeJsonDocument;

// Both texts are built once and shared by the benchmarks below, so each library is timed on
// identical input.
struct Pages {
    std::string shelf;  // 50 products
    std::string pool;   // 20 items
};

// The pages are made on the first call and kept in a function-local static. Callers fetch their
// text before the timed loop starts, so generating it never counts as reading time, and the
// reference stays valid for the whole run.
const Pages& TestPages() {
    static const Pages pages = [] {
        Pages p;
        // The first shop with enough products to fill a shelf page is taken. If no shop has that
        // many, shelf stays an empty string.
        for (const auto& shop : corvanta::sim::DefaultCatalog().Shops()) {
            if (shop.productCount >= corvanta::sim::kShelfPageSize) {
                p.shelf = corvanta::sim::ShelfPageJson(shop.userId, 1);
                break;
            }
        }
        p.pool = corvanta::sim::PoolPageJson("T恤", 0, 0);
        return p;
    }();
    return pages;
}

// Only 0 selects the shelf page; another value gives the pool page. The read loops test page == 0
// in the same way, so text and field list stay matched.
const std::string& PageText(int page) { return page == 0 ? TestPages().shelf : TestPages().pool; }

// Field lists of the two pages: (name, read as JSON text) in the collectors' order.
struct Field {
    const char* name;
    // Chooses Json() or Text() in the path readers, and the writer or the raw characters in
    // RapidJsonText.
    bool json;
};
constexpr Field kShelfFields[] = {
    {"productTitle", false}, {"itemId", true}, {"productPrice", true}, {"imageUrl", false}, {"volumeDesc", false}};
constexpr Field kPoolFields[] = {{"relItemId", true},           {"itemTitle", false},   {"promoterNum", true},
                                 {"soldCountThirtyDays", true}, {"reservePrice", true}, {"commissionRate", true},
                                 {"profitAmount", true},        {"itemImgUrl", false}};

// ---- parse only ----

void ParseJsonDocument(benchmark::State& state) {
    const std::string& text = PageText(static_cast<int>(state.range(0)));
    // One document serves all iterations, so storage it keeps between parses is reused. The
    // RapidJSON and nlohmann loops build a new one each time.
    JsonDocument doc;
    for (auto _ : state) benchmark::DoNotOptimize(doc.Parse(text));
    // This gives the bytes per second in the console table. The ratios printed by main come from
    // CPU time instead.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void ParseNative(benchmark::State& state) {
    const std::string& text = PageText(static_cast<int>(state.range(0)));
    NativeJsonDocument doc;
    for (auto _ : state) benchmark::DoNotOptimize(doc.ParseText(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void ParseRapidJson(benchmark::State& state) {
    const std::string& text = PageText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A fresh document per iteration puts allocation and release into the measured time.
        // RapidJSON's pool allocator does not release memory between parses, so a single reused
        // document would keep growing.
        rapidjson::Document doc;
        doc.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(doc.HasParseError());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void ParseNlohmann(benchmark::State& state) {
    const std::string& text = PageText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The null callback and the false turn exceptions off: malformed text yields a discarded
        // value, which the next line reads.
        auto doc = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(doc.is_discarded());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void ParseSimdjson(benchmark::State& state) {
    const std::string& text = PageText(static_cast<int>(state.range(0)));
    // The parser owns the buffers and the parsed tree, and is kept across iterations to reuse
    // them. An element is only a view into it and is valid until the next parse.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        benchmark::DoNotOptimize(parser.parse(text).get(root));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// ---- parse plus every field, by path ----

template <class ReadPage>
void PageReadLoop(benchmark::State& state, ReadPage read) {
    const int page = static_cast<int>(state.range(0));
    const std::string& text = PageText(page);
    // The summed sizes of the values read keep the compiler from dropping the reads and show
    // whether a reader found anything.
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes += read(page, text);
    }
    benchmark::DoNotOptimize(bytes);
    // Zero means that no iteration produced text, for instance because the list was missing. The
    // error mark makes TimeCollector leave the run out of the ratios.
    if (bytes == 0) state.SkipWithError("no field was read");
}

// The two path readers differ only in their calls; the collectors' read loop is shared.
struct JsonDocumentReads {
    JsonDocument doc;
    // The parse result is dropped here; PageReadLoop judges the run by the bytes that come out.
    void Parse(const std::string& text) { doc.Parse(text); }
    int Count(const std::string& path) const { return doc.Count(path); }
    std::string Text(const std::string& path) const { return doc.GetText(path); }
    // Numbers go through a temporary document, as the collectors read them.
    std::string Json(const std::string& path) const { return doc.GetObject(path).ToText(); }
};

// Offers the same four calls as JsonDocumentReads, so PageReadByPath compiles for either without
// virtual dispatch. Here the JSON text comes from one call, with no temporary document.
struct NativeReads {
    NativeJsonDocument doc;
    void Parse(const std::string& text) { doc.ParseText(text); }
    int Count(const std::string& path) const { return doc.NodeCount(path); }
    std::string Text(const std::string& path) const { return doc.NodeValueText(path); }
    std::string Json(const std::string& path) const { return doc.NodeJson(path); }
};

// Reads must provide Parse, Count, Text and Json. Parse comes first in each iteration, since the
// other three query the document it filled.
template <class Reads>
void PageReadByPath(benchmark::State& state) {
    // Captured by reference and kept over all iterations, so the document is reused as in the
    // parse-only runs.
    Reads reads;
    PageReadLoop(state, [&reads](int page, const std::string& text) {
        std::size_t bytes = 0;
        reads.Parse(text);
        const std::string list = page == 0 ? "products" : "itemList";
        const int count = reads.Count(list);
        std::string path;
        for (int i = 0; i < count; ++i) {
            // One buffer for every path, as a caller reading many fields would keep.
            path.assign(list).append("[").append(std::to_string(i)).append("].");
            // Length of the part shared by one item's fields. For item 7 of the shelf the path is
            // "products[7]." and prefix is 12; cutting back to 12 removes the last field name, and
            // adding "itemId" gives "products[7].itemId".
            const std::size_t prefix = path.size();
            auto readField = [&](const Field& field) {
                path.resize(prefix);
                path += field.name;
                bytes += (field.json ? reads.Json(path) : reads.Text(path)).size();
            };
            if (page == 0) {
                for (const Field& field : kShelfFields) readField(field);
            } else {
                for (const Field& field : kPoolFields) readField(field);
            }
        }
        // The one value outside the list: itemSize as JSON text for the shelf, pcursor as plain
        // text for the pool. PageReadRapidJson makes the same choice.
        bytes += page == 0 ? reads.Json("itemSize").size() : reads.Text("pcursor").size();
        return bytes;
    });
}

void PageReadJsonDocument(benchmark::State& state) { PageReadByPath<JsonDocumentReads>(state); }
void PageReadNative(benchmark::State& state) { PageReadByPath<NativeReads>(state); }

// A string wanted as text is copied by pointer and length, so embedded zero characters survive.
// Anything else is serialised: the string ab gives 2 bytes as text but 4 as JSON, with its quotes.
// A number asked for as text also takes the writer path.
std::string RapidJsonText(const rapidjson::Value& value, bool json) {
    if (!json && value.IsString()) return {value.GetString(), value.GetStringLength()};
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return {buffer.GetString(), buffer.GetSize()};
}

void PageReadRapidJson(benchmark::State& state) {
    PageReadLoop(state, [](int page, const std::string& text) {
        std::size_t bytes = 0;
        rapidjson::Document doc;
        doc.Parse(text.data(), text.size());
        // FindMember and GetArray assert on a value of the wrong type, so the type is checked
        // before each. Returning the untouched zero lets PageReadLoop report the failure.
        if (doc.HasParseError() || !doc.IsObject()) return bytes;
        const char* list = page == 0 ? "products" : "itemList";
        auto items = doc.FindMember(list);
        if (items == doc.MemberEnd() || !items->value.IsArray()) return bytes;
        for (const auto& item : items->value.GetArray()) {
            auto readField = [&](const Field& field) {
                if (!item.IsObject()) return;
                auto member = item.FindMember(field.name);
                // A missing field adds nothing and does not stop the page.
                if (member != item.MemberEnd()) bytes += RapidJsonText(member->value, field.json).size();
            };
            if (page == 0) {
                for (const Field& field : kShelfFields) readField(field);
            } else {
                for (const Field& field : kPoolFields) readField(field);
            }
        }
        auto tail = doc.FindMember(page == 0 ? "itemSize" : "pcursor");
        if (tail != doc.MemberEnd()) bytes += RapidJsonText(tail->value, page == 0).size();
        return bytes;
    });
}

// Shelf page is argument 0, pool page argument 1.
BENCHMARK(ParseJsonDocument)->Arg(0)->Arg(1);
BENCHMARK(ParseNative)->Arg(0)->Arg(1);
BENCHMARK(ParseRapidJson)->Arg(0)->Arg(1);
BENCHMARK(ParseNlohmann)->Arg(0)->Arg(1);
BENCHMARK(ParseSimdjson)->Arg(0)->Arg(1);
BENCHMARK(PageReadJsonDocument)->Arg(0)->Arg(1);
BENCHMARK(PageReadNative)->Arg(0)->Arg(1);
BENCHMARK(PageReadRapidJson)->Arg(0)->Arg(1);

// Keeps each benchmark's CPU time per iteration, summed over the two pages.
class TimeCollector : public benchmark::ConsoleReporter {
public:
    // Gathers the times for main's ratios, then hands the runs to the base class, without which no
    // table would be printed.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions the library also reports aggregates such as the mean; adding those
            // would count the same time again.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            std::string name = run.benchmark_name();
            // "ParseNative/0" and "ParseNative/1" both become "ParseNative", which adds the two
            // pages together. A name without a slash is kept whole, as find then returns npos.
            name = name.substr(0, name.find('/'));
            // The value is in the run's time unit, whatever the map is called. These benchmarks
            // all keep the default unit, so it cancels in a ratio; giving just one of them another
            // unit would distort the result.
            seconds[name] += run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TimeCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    // Prints nothing when either side has no time, as when a filter left it out, and never divides
    // by zero. The names must equal the registered function names.
    auto ratio = [&collector](const char* label, const char* a, const char* b) {
        auto first = collector.seconds.find(a);
        auto second = collector.seconds.find(b);
        if (first == collector.seconds.end() || second == collector.seconds.end() || second->second <= 0) {
            return;
        }
        // With 300 for the first and 200 for the second this prints 1.500: the first takes half as
        // long again.
        std::printf("ratio %s: %.3f\n", label, first->second / second->second);
    };
    ratio("native_parse_vs_rapidjson", "ParseNative", "ParseRapidJson");
    // Here the other library is on top, so a value above 1 means the native reader is faster, the
    // reverse of the line before.
    ratio("nlohmann_vs_native_parse", "ParseNlohmann", "ParseNative");
    ratio("jsondocument_page_read_vs_rapidjson", "PageReadJsonDocument", "PageReadRapidJson");
    ratio("jsondocument_parse_vs_rapidjson", "ParseJsonDocument", "ParseRapidJson");
    ratio("native_page_read_vs_rapidjson", "PageReadNative", "PageReadRapidJson");
    ratio("simdjson_parse_vs_rapidjson", "ParseSimdjson", "ParseRapidJson");
    return 0;
}
