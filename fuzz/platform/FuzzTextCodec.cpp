// The codec over arbitrary bytes: never fails, always yields valid UTF-8, and round-trips
// every valid UTF-8 text through GB18030 unchanged; ToValidUtf8 repairs like the codec.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string decoded = corvanta::Gb18030ToUtf8(input);
    if (!corvanta::IsValidUtf8(decoded)) std::abort();
    if (!corvanta::IsValidUtf8(corvanta::DecodeText(input))) std::abort();
    if (corvanta::IsValidUtf8(input) &&
        corvanta::Gb18030ToUtf8(corvanta::Utf8ToGb18030(input)) != input) {
        std::abort();
    }
    if (corvanta::Gb18030ToUtf8(corvanta::Utf8ToGb18030(decoded)) != decoded) std::abort();
    const std::string repaired = corvanta::ToValidUtf8(input);
    if (repaired != corvanta::Gb18030ToUtf8(corvanta::Utf8ToGb18030(input))) std::abort();
    return 0;
}
