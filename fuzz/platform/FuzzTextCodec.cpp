// The codec over arbitrary bytes: never fails, always yields valid UTF-8, and round-trips
// every valid UTF-8 text through GB18030 unchanged (but for 24 private-use characters, which
// come back as standard ones); ToValidUtf8 repairs like the codec.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/TextCodec.h"

namespace {

// Whether the bytes may hold one of the private-use characters U+E78D to U+E864, which are
// written with code page 936 codes and read back as other characters.
bool MayHoldRemappedPrivateUse(std::string_view bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const auto next = static_cast<unsigned char>(bytes[i + 1]);
        if (lead == 0xEE && next >= 0x9E && next <= 0xA1) return true;
    }
    return false;
}

std::string RoundTrip(std::string_view text) { return corvanta::Gb18030ToUtf8(corvanta::Utf8ToGb18030(text)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string decoded = corvanta::Gb18030ToUtf8(input);
    if (!corvanta::IsValidUtf8(decoded)) std::abort();
    if (!corvanta::IsValidUtf8(corvanta::DecodeText(input))) std::abort();
    if (corvanta::IsValidUtf8(input) && !MayHoldRemappedPrivateUse(input) && RoundTrip(input) != input) {
        std::abort();
    }
    if (RoundTrip(decoded) != decoded) std::abort();
    const std::string repaired = corvanta::ToValidUtf8(input);
    if (!MayHoldRemappedPrivateUse(input) && repaired != RoundTrip(input)) std::abort();
    // Whatever comes back from a file writes and reads back the same.
    const std::string once = RoundTrip(input);
    if (RoundTrip(once) != once) std::abort();
    return 0;
}
