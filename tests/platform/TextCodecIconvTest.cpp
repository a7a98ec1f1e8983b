// The table-driven codec against the C library's converter it was generated from: every code
// point, every two- and four-byte code, and broken input of both kinds, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "tests/platform/IconvReference.h"

namespace corvanta {
namespace {

std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0F];
        out += ' ';
    }
    return out;
}

std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Converts the `count` pieces (`piece(i, out)` appends the i-th) joined by line breaks, a few
// thousand at a time (a line break ends any sequence, valid or not, in both encodings); where
// the two disagree, names the first piece that converts differently alone.
template <typename Piece, typename Ours, typename Reference>
void ExpectSameForEach(std::size_t count, Piece piece, Ours ours, Reference reference) {
    constexpr std::size_t kChunk = 4096;
    std::string joined;
    for (std::size_t first = 0; first < count; first += kChunk) {
        const std::size_t last = std::min(count, first + kChunk);
        joined.clear();
        for (std::size_t i = first; i < last; ++i) {
            piece(i, joined);
            joined.push_back('\n');
        }
        if (ours(joined) == reference(joined)) continue;
        for (std::size_t i = first; i < last; ++i) {
            std::string alone;
            piece(i, alone);
            ASSERT_EQ(Hex(ours(alone)), Hex(reference(alone))) << "input " << Hex(alone);
        }
        FAIL() << "pieces " << first << " to " << last << " differ only together";
    }
}

std::string Encode(std::string_view text) { return Utf8ToGb18030(text); }
std::string Decode(std::string_view bytes) { return Gb18030ToUtf8(bytes); }

TEST(TextCodecIconvTest, EveryCodePointEncodesAsTheConverterDoes) {
    const auto codePoint = [](std::size_t i, std::string& out) {
        if (i < 0xD800 || i > 0xDFFF) out += Utf8(static_cast<char32_t>(i));
    };
    ExpectSameForEach(0x110000, codePoint, Encode, iconv_reference::Utf8ToGb18030);
}

TEST(TextCodecIconvTest, EveryCodeDecodesAsTheConverterDoes) {
    // Every one- and two-byte sequence, then every four-byte code, those beyond U+10FFFF and
    // under the unused leads included.
    constexpr std::size_t kShort = 0x100 + 0x10000;
    const auto code = [](std::size_t i, std::string& out) {
        if (i < 0x100) {
            out += static_cast<char>(i);
        } else if (i < kShort) {
            out += static_cast<char>((i - 0x100) >> 8);
            out += static_cast<char>((i - 0x100) & 0xFF);
        } else {
            std::size_t index = i - kShort;
            const char fourth = static_cast<char>(0x30 + index % 10);
            index /= 10;
            const char third = static_cast<char>(0x81 + index % 126);
            index /= 126;
            out += static_cast<char>(0x81 + index / 10);
            out += static_cast<char>(0x30 + index % 10);
            out += third;
            out += fourth;
        }
    };
    ExpectSameForEach(kShort + 126 * 10 * 126 * 10, code, Decode, iconv_reference::Gb18030ToUtf8);
}

TEST(TextCodecIconvTest, BrokenInputConvertsAsTheConverterDoes) {
    // Short runs of the bytes where sequences of either encoding start, end or break.
    const unsigned char alphabet[] = {0x00, 0x0A, 0x30, 0x35, 0x39, 0x40, 0x41, 0x7E, 0x7F, 0x80, 0x81,
                                      0x84, 0x8F, 0x90, 0x9F, 0xA0, 0xA6, 0xBF, 0xC0, 0xC2, 0xD6, 0xDF,
                                      0xE0, 0xE3, 0xE4, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFE, 0xFF};
    std::mt19937 generator(18030);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    std::uniform_int_distribution<int> size(1, 9);
    std::vector<std::string> pieces;
    for (int i = 0; i < 200000; ++i) {
        std::string piece;
        for (int n = size(generator); n > 0; --n) piece += static_cast<char>(alphabet[pick(generator)]);
        pieces.push_back(piece);
    }
    const auto random = [&pieces](std::size_t i, std::string& out) { out += pieces[i]; };
    ExpectSameForEach(pieces.size(), random, Decode, iconv_reference::Gb18030ToUtf8);
    ExpectSameForEach(pieces.size(), random, Encode, iconv_reference::Utf8ToGb18030);
    // A text too long for one pass of the converter's buffer.
    std::string mixed;
    for (char32_t c = 0x20; mixed.size() < 100000; c = (c * 7919 + 13) % 0x10FFFF) {
        if (c < 0xD800 || c > 0xDFFF) mixed += Utf8(c);
    }
    EXPECT_EQ(Encode(mixed), iconv_reference::Utf8ToGb18030(mixed));
    EXPECT_EQ(Decode(Encode(mixed)), iconv_reference::Gb18030ToUtf8(Encode(mixed)));
}

}  // namespace
}  // namespace corvanta
