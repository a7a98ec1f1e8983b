// The GB18030 codec side by side with the C library's converter (the same rules for
// broken input around it), on what the program converts most: an export's CSV text (Chinese
// titles among links and numbers, the odd emoji and symbol) and the same text read back.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/common/MedianRates.h"
#include "platform/TextCodec.h"
#include "tests/platform/IconvReference.h"

namespace corvanta {
namespace {

const std::string& CsvText() {
    static const std::string text = [] {
        const char* const titles[] = {"夏季新款连衣裙 女装 显瘦", "【爆款】纯棉T恤 男士宽松短袖🔥",
                                      "原装进口·坚果礼盒 1kg", "儿童保温杯 316不锈钢 带吸管",
                                      "手工红糖姜茶™ 买二送一😀"};
        std::string csv = "序号,商品标题,商品链接,销量,价格,用户ID,图片\r\n";
        for (int r = 1; r <= 20000; ++r) {
            const std::string id = std::to_string(4000000000LL + r);
            csv += std::to_string(r) + ",\"" + titles[r % 5] + " " + std::to_string(r % 977) +
                   "号款\",https://www.kwaixiaodian.com/item/" + id + "," + std::to_string(r % 5000) + "," +
                   std::to_string(r % 300) + ".9,3" + std::to_string(r % 99999) + ",https://p1.kwaicdn.com/img/" + id +
                   ".jpg\r\n";
        }
        return csv;
    }();
    return text;
}

const std::string& CsvBytes() {
    static const std::string bytes = Utf8ToGb18030(CsvText());
    return bytes;
}

template <std::string (*Convert)(std::string_view)>
void Run(benchmark::State& state, const std::string& input) {
    for (auto _ : state) benchmark::DoNotOptimize(Convert(input));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_EncodeTables(benchmark::State& state) { Run<Utf8ToGb18030>(state, CsvText()); }
void BM_EncodeIconv(benchmark::State& state) { Run<iconv_reference::Utf8ToGb18030>(state, CsvText()); }
void BM_DecodeTables(benchmark::State& state) { Run<Gb18030ToUtf8>(state, CsvBytes()); }
void BM_DecodeIconv(benchmark::State& state) { Run<iconv_reference::Gb18030ToUtf8>(state, CsvBytes()); }
BENCHMARK(BM_EncodeTables)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeIconv)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeTables)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeIconv)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvanta

int main(int argc, char** argv) {
    if (corvanta::Gb18030ToUtf8(corvanta::CsvBytes()) != corvanta::CsvText() ||
        corvanta::CsvBytes() != corvanta::iconv_reference::Utf8ToGb18030(corvanta::CsvText())) {
        std::fprintf(stderr, "the codec and the converter disagree on the benchmark's text\n");
        return 1;
    }
    corvanta::bench::MedianRateReporter reporter;
    corvanta::bench::RunInterleaved(argc, argv, 5, reporter);
    // Bytes per second of the codec over those of the converter: above 1, the codec is faster.
    reporter.PrintRatio("gb18030_encode_vs_iconv", "BM_EncodeTables", "BM_EncodeIconv");
    reporter.PrintRatio("gb18030_decode_vs_iconv", "BM_DecodeTables", "BM_DecodeIconv");
    return 0;
}
