// The text tools over arbitrary input. The input is split at the first two 0x01 bytes into
// source, left and right markers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/EncodeUriText.h"
#include "net/FormatTimestamp.h"
#include "net/TextBetween.h"
#include "net/TextNumbers.h"
#include "platform/TextCodec.h"

namespace {

// Cuts the text before the next 0x01 byte and moves rest past that byte. When none is left the
// field takes everything and rest becomes empty, so "a\x01b" gives source "a", left "b" and an
// empty right.
std::string_view TakeField(std::string_view& rest) {
    const std::size_t end = rest.find('\x01');
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return field;
}

// Lower-case digits count as invalid, so Unescape aborts on "%e4" and accepts "%E4".
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes the percent escapes; aborts on anything a URI encoder must not produce.
std::string Unescape(std::string_view encoded) {
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c != '%') {
            // Only the bytes 0x21 to 0x7E may stand unescaped. The casts matter where char is
            // signed: a byte such as 0xE4 would otherwise compare as negative.
            if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                std::abort();
            }
            out += c;
            continue;
        }
        // Both digits must be there: "%4" at the end of the text aborts.
        if (i + 2 >= encoded.size()) std::abort();
        const int high = HexValue(encoded[i + 1]);
        const int low = HexValue(encoded[i + 2]);
        if (high < 0 || low < 0) std::abort();
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view rest = input;
    const std::string_view source = TakeField(rest);
    const std::string_view left = TakeField(rest);
    const std::string_view right = TakeField(rest);

    for (const bool ignoreCase : {false, true}) {
        const std::string between = corvanta::TextBetween(source, left, right, 0, ignoreCase);
        if (between.size() > source.size()) std::abort();
        // An exact-case match must be a piece of the source; with ignoreCase only the length is
        // checked.
        if (!ignoreCase && !between.empty() && source.find(between) == std::string_view::npos) {
            std::abort();
        }
    }

    for (const int mode : {0, 1}) {
        const std::string encoded = corvanta::EncodeUriText(input, mode);
        // Valid UTF-8 must decode back to the input, and invalid input must give an empty result.
        if (corvanta::IsValidUtf8(input) ? Unescape(encoded) != input : !encoded.empty()) {
            std::abort();
        }
    }

    for (const int clock : {0, 1, 2}) {
        const std::string shown = corvanta::FormatTimestamp(source, clock);
        if (!shown.empty() && shown.size() < 16) std::abort();  // "1-01-01 00:00:00"
    }

    corvanta::TextToInteger(input);
    const double number = corvanta::TextToNumber(input);
    // Infinities and NaN have no meaningful difference to compare. The tolerance is relative: 1000
    // may come back off by 1e-9, while 0 must come back as exactly 0.
    if (std::isfinite(number)) {
        const double back = corvanta::TextToNumber(corvanta::NumberToText(number));
        if (std::fabs(back - number) > std::fabs(number) * 1e-12) std::abort();
    }
    return 0;
}
