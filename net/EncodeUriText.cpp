#include "net/EncodeUriText.h"

#include "platform/TextCodec.h"

namespace corvanta {

namespace {

bool IsAlphaNumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The characters ECMAScript leaves as they are.
bool KeptAsIs(char c, bool component) {
    if (IsAlphaNumeric(c)) return true;
    constexpr std::string_view kMarks = "-_.!~*'()";
    constexpr std::string_view kReserved = ";/?:@&=+$,#";
    return kMarks.find(c) != std::string_view::npos || (!component && kReserved.find(c) != std::string_view::npos);
}

}  // namespace

std::string EncodeUriText(std::string_view text, int mode) {
    // The script functions see UTF-16; a lone surrogate makes them throw URIError. Text that
    // is not valid UTF-8 is the same case here.
    if (!IsValidUtf8(text)) return {};
    const bool component = mode == 1;
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        if (KeptAsIs(c, component)) {
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

}  // namespace corvanta
