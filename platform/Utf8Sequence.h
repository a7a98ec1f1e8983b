#pragma once
// The rules of well-formed UTF-8 (overlong forms, surrogates and code points above U+10FFFF are
// not), shared by the text codec and the JSON reader, which checks every string it reads.
#include <cstddef>

namespace corvanta {

// Length of the well-formed UTF-8 sequence at `p` (which is before `end`), 1 for ASCII, or 0
// when there is none; then `validPrefix` is the length of its longest well-formed prefix (at
// least 1), the part that one U+FFFD replaces.
inline std::size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end, std::size_t& validPrefix) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // bounds of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        validPrefix = 1;
        return 0;
    }
    std::size_t i = 1;
    for (; i < length; ++i) {
        if (p + i >= end) break;
        const unsigned char c = p[i];
        if (i == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) break;
    }
    if (i == length) return length;
    validPrefix = i;
    return 0;
}

}  // namespace corvanta
