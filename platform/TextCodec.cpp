#include "platform/TextCodec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/Utf8Sequence.h"

namespace corvanta {

namespace {

struct TwoByteBeyondBmp {
    std::uint16_t code;
    char32_t codePoint;
};
struct FourByteRange {
    std::uint16_t firstIndex;
    std::uint16_t firstCodePoint;
    std::uint16_t count;
};
// The mapping of the C library's converter, kept as data so that every system writes the same
// bytes (Windows has no converter that agrees).
#include "platform/Gb18030Tables.inc"

constexpr std::size_t kTrailCount = 0xFF - 0x40;
static_assert(std::size(kTwoByteToBmp) == (0xFF - 0x81) * kTrailCount);
// Four-byte codes count from 81 30 81 30; the BMP's lie below lead 85, and from 90 30 81 30 on
// they follow the code points from U+10000 one by one.
constexpr std::uint32_t kBmpFourByteEnd = 4 * 10 * 126 * 10;
constexpr std::uint32_t kBeyondBmpFirstIndex = 15 * 10 * 126 * 10;

constexpr char32_t kNoCharacter = 0xFFFFFFFF;
constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
constexpr std::string_view kReplacementGb18030 = "\x84\x31\xA4\x37";  // U+FFFD

// Private-use characters that code page 936 and GB18030-2005 gave two-byte codes (vertical
// forms and a few ideographs). GB18030-2022, which the C library follows, gave those codes to
// the standard characters and left these with no code at all; they are written with their
// code page 936 codes, which read back as the standard characters the codes now stand for.
struct PrivateUseCode {
    char32_t codePoint;
    std::string_view bytes;
};
constexpr PrivateUseCode kPrivateUseCodes[] = {
    {0xE78D, "\xA6\xD9"}, {0xE78E, "\xA6\xDA"}, {0xE78F, "\xA6\xDB"}, {0xE790, "\xA6\xDC"}, {0xE791, "\xA6\xDD"},
    {0xE792, "\xA6\xDE"}, {0xE793, "\xA6\xDF"}, {0xE794, "\xA6\xEC"}, {0xE795, "\xA6\xED"}, {0xE796, "\xA6\xF3"},
    {0xE816, "\xFE\x51"}, {0xE817, "\xFE\x52"}, {0xE818, "\xFE\x53"}, {0xE81E, "\xFE\x59"}, {0xE826, "\xFE\x61"},
    {0xE82B, "\xFE\x66"}, {0xE82C, "\xFE\x67"}, {0xE831, "\xFE\x6C"}, {0xE832, "\xFE\x6D"}, {0xE83B, "\xFE\x76"},
    {0xE843, "\xFE\x7E"}, {0xE854, "\xFE\x90"}, {0xE855, "\xFE\x91"}, {0xE864, "\xFE\xA0"},
};

// The encoder's view of the tables, made once: the two-byte code of every BMP character and the
// four-byte runs in code point order.
struct EncodeTables {
    std::array<std::uint16_t, 0x10000> twoByte{};  // 0: no two-byte code
    std::array<FourByteRange, std::size(kFourByteRanges)> byCodePoint{};
};

const EncodeTables& Encoding() {
    static const EncodeTables tables = [] {
        EncodeTables t;
        for (std::size_t i = 0; i < std::size(kTwoByteToBmp); ++i) {
            if (kTwoByteToBmp[i] == 0) continue;
            t.twoByte[kTwoByteToBmp[i]] =
                static_cast<std::uint16_t>(((0x81 + i / kTrailCount) << 8) | (0x40 + i % kTrailCount));
        }
        std::copy(std::begin(kFourByteRanges), std::end(kFourByteRanges), t.byCodePoint.begin());
        std::sort(t.byCodePoint.begin(), t.byCodePoint.end(),
                  [](const FourByteRange& a, const FourByteRange& b) { return a.firstCodePoint < b.firstCodePoint; });
        return t;
    }();
    return tables;
}

// A string written through an index, grown ahead of each piece: appending byte by byte to a
// std::string costs more than the conversion itself.
class ByteWriter {
public:
    explicit ByteWriter(std::size_t sizeHint) : text_(sizeHint + 16, '\0') {}
    // Goes on after the bytes of `text`.
    ByteWriter(std::string&& text, std::size_t sizeHint) : text_(std::move(text)), used_(text_.size()) {
        text_.resize(used_ + sizeHint + 16);
    }

    // Room for `count` more bytes; they count once Advance() says so.
    unsigned char* Room(std::size_t count) {
        if (text_.size() - used_ < count) text_.resize(std::max(text_.size() * 2, used_ + count));
        return reinterpret_cast<unsigned char*>(text_.data()) + used_;
    }
    void Advance(std::size_t count) { used_ += count; }
    void Put(std::string_view bytes) {
        std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
        used_ += bytes.size();
    }
    std::string Finish() && {
        text_.resize(used_);
        return std::move(text_);
    }

private:
    std::string text_;
    std::size_t used_ = 0;
};

// Copies the ASCII word at `p` when the eight bytes are all ASCII; most of a text usually is.
bool CopyAsciiWord(const unsigned char*& p, const unsigned char* end, ByteWriter& out) {
    std::uint64_t word = 0;
    if (end - p < static_cast<std::ptrdiff_t>(sizeof word)) return false;
    std::memcpy(&word, p, sizeof word);
    if ((word & 0x8080808080808080ULL) != 0) return false;
    std::memcpy(out.Room(sizeof word), &word, sizeof word);
    out.Advance(sizeof word);
    p += sizeof word;
    return true;
}

void PutFourByteCode(std::uint32_t index, ByteWriter& out) {
    unsigned char* to = out.Room(4);
    to[3] = static_cast<unsigned char>(0x30 + index % 10);
    index /= 10;
    to[2] = static_cast<unsigned char>(0x81 + index % 126);
    index /= 126;
    to[1] = static_cast<unsigned char>(0x30 + index % 10);
    to[0] = static_cast<unsigned char>(0x81 + index / 10);
    out.Advance(4);
}

void PutGb18030(char32_t codePoint, const EncodeTables& tables, ByteWriter& out) {
    if (codePoint <= 0xFFFF) {
        if (const std::uint16_t code = tables.twoByte[codePoint]; code != 0) {
            unsigned char* to = out.Room(2);
            to[0] = static_cast<unsigned char>(code >> 8);
            to[1] = static_cast<unsigned char>(code & 0xFF);
            out.Advance(2);
            return;
        }
        const auto after =
            std::upper_bound(tables.byCodePoint.begin(), tables.byCodePoint.end(), codePoint,
                             [](char32_t c, const FourByteRange& range) { return c < range.firstCodePoint; });
        if (after != tables.byCodePoint.begin()) {
            const FourByteRange& range = *(after - 1);
            if (codePoint - range.firstCodePoint < range.count) {
                PutFourByteCode(range.firstIndex + (codePoint - range.firstCodePoint), out);
                return;
            }
        }
        for (const PrivateUseCode& code : kPrivateUseCodes) {
            if (code.codePoint != codePoint) continue;
            out.Put(code.bytes);
            return;
        }
        out.Put(kReplacementGb18030);
        return;
    }
    for (const TwoByteBeyondBmp& code : kTwoByteBeyondBmp) {
        if (code.codePoint != codePoint) continue;
        unsigned char* to = out.Room(2);
        to[0] = static_cast<unsigned char>(code.code >> 8);
        to[1] = static_cast<unsigned char>(code.code & 0xFF);
        out.Advance(2);
        return;
    }
    PutFourByteCode(kBeyondBmpFirstIndex + (codePoint - 0x10000), out);
}

// The code point of the well-formed UTF-8 sequence of `length` bytes at `p`.
char32_t Utf8CodePoint(const unsigned char* p, std::size_t length) {
    switch (length) {
        case 2:
            return (static_cast<char32_t>(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
        case 3:
            return (static_cast<char32_t>(p[0] & 0x0F) << 12) | (static_cast<char32_t>(p[1] & 0x3F) << 6) |
                   (p[2] & 0x3F);
        default:
            return (static_cast<char32_t>(p[0] & 0x07) << 18) | (static_cast<char32_t>(p[1] & 0x3F) << 12) |
                   (static_cast<char32_t>(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    }
}

void PutUtf8(char32_t codePoint, ByteWriter& out) {
    unsigned char* to = out.Room(4);
    if (codePoint < 0x80) {
        to[0] = static_cast<unsigned char>(codePoint);
        out.Advance(1);
    } else if (codePoint < 0x800) {
        to[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
        to[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        out.Advance(2);
    } else if (codePoint < 0x10000) {
        to[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
        to[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        to[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        out.Advance(3);
    } else {
        to[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
        to[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
        to[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        to[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        out.Advance(4);
    }
}

char32_t TwoByteCharacter(unsigned char lead, unsigned char trail) {
    const std::uint16_t bmp = kTwoByteToBmp[(lead - 0x81) * kTrailCount + (trail - 0x40)];
    if (bmp != 0) return bmp;
    const auto code = static_cast<std::uint16_t>((lead << 8) | trail);
    for (const TwoByteBeyondBmp& beyond : kTwoByteBeyondBmp) {
        if (beyond.code == code) return beyond.codePoint;
    }
    return kNoCharacter;
}

char32_t FourByteCharacter(std::uint32_t index) {
    if (index >= kBeyondBmpFirstIndex) {
        return index - kBeyondBmpFirstIndex <= 0x10FFFF - 0x10000 ? 0x10000 + (index - kBeyondBmpFirstIndex)
                                                                  : kNoCharacter;
    }
    if (index >= kBmpFourByteEnd) return kNoCharacter;
    const auto after =
        std::upper_bound(std::begin(kFourByteRanges), std::end(kFourByteRanges), index,
                         [](std::uint32_t i, const FourByteRange& range) { return i < range.firstIndex; });
    if (after == std::begin(kFourByteRanges)) return kNoCharacter;
    const FourByteRange& range = *(after - 1);
    return index - range.firstIndex < range.count ? range.firstCodePoint + (index - range.firstIndex) : kNoCharacter;
}

// The character of the GB18030 code at `p` and its length, or kNoCharacter when no code starts
// there (the caller then skips one byte, as a converter's error handler would).
std::pair<char32_t, std::size_t> Gb18030Character(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    // Code page 936 has the euro sign as the single byte 0x80, which GB18030 does not.
    if (lead == 0x80) return {0x20AC, 1};
    if (lead == 0xFF || end - p < 2) return {kNoCharacter, 1};
    const unsigned char second = p[1];
    if (second >= 0x40 && second <= 0xFE) return {TwoByteCharacter(lead, second), 2};
    if (second < 0x30 || second > 0x39 || end - p < 4) return {kNoCharacter, 1};
    const unsigned char third = p[2];
    const unsigned char fourth = p[3];
    if (third < 0x81 || third > 0xFE || fourth < 0x30 || fourth > 0x39) return {kNoCharacter, 1};
    const std::uint32_t index =
        ((static_cast<std::uint32_t>(lead - 0x81) * 10 + (second - 0x30)) * 126 + (third - 0x81)) * 10 +
        (fourth - 0x30);
    return {FourByteCharacter(index), 4};
}

void EncodeGb18030(std::string_view utf8, ByteWriter& out) {
    const EncodeTables& tables = Encoding();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    while (p < end) {
        if (CopyAsciiWord(p, end, out)) continue;
        if (*p < 0x80) {
            *out.Room(1) = *p++;
            out.Advance(1);
            continue;
        }
        std::size_t validPrefix = 0;
        const std::size_t length = Utf8SequenceLength(p, end, validPrefix);
        if (length == 0) {
            // A byte that starts no valid sequence stands alone for U+FFFD.
            out.Put(kReplacementGb18030);
            ++p;
            continue;
        }
        PutGb18030(Utf8CodePoint(p, length), tables, out);
        p += length;
    }
}
}  // namespace

std::string Utf8ToGb18030(std::string_view utf8) {
    ByteWriter out(utf8.size());
    EncodeGb18030(utf8, out);
    return std::move(out).Finish();
}

void AppendGb18030(std::string& out, std::string_view utf8) {
    ByteWriter writer(std::move(out), utf8.size());
    EncodeGb18030(utf8, writer);
    out = std::move(writer).Finish();
}

std::string Gb18030ToUtf8(std::string_view bytes) {
    ByteWriter out(bytes.size() + bytes.size() / 2);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        if (CopyAsciiWord(p, end, out)) continue;
        if (*p < 0x80) {
            *out.Room(1) = *p++;
            out.Advance(1);
            continue;
        }
        const auto [codePoint, length] = Gb18030Character(p, end);
        if (codePoint == kNoCharacter) {
            PutUtf8(kReplacementCharacter, out);
            ++p;
        } else {
            PutUtf8(codePoint, out);
            p += length;
        }
    }
    return std::move(out).Finish();
}

namespace {

// Length of the well-formed UTF-8 sequence at the start of `bytes`, or 0 when there is none.
std::size_t SequenceLength(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t validPrefix = 0;
    return Utf8SequenceLength(p, p + bytes.size(), validPrefix);
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        // Runs of ASCII, eight bytes at a time: most of a response is ASCII.
        std::uint64_t word = 0;
        if (bytes.size() >= sizeof word) {
            std::memcpy(&word, bytes.data(), sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                bytes.remove_prefix(sizeof word);
                continue;
            }
        }
        const std::size_t length = SequenceLength(bytes);
        if (length == 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::string ToValidUtf8(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 16);
    while (!bytes.empty()) {
        const std::size_t length = SequenceLength(bytes);
        if (length == 0) {
            out += kReplacementUtf8;
            bytes.remove_prefix(1);
        } else {
            out += bytes.substr(0, length);
            bytes.remove_prefix(length);
        }
    }
    return out;
}

std::string DecodeText(std::string_view bytes) {
    if (IsValidUtf8(bytes)) {
        if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
        return std::string(bytes);
    }
    return Gb18030ToUtf8(bytes);
}

}  // namespace corvanta
