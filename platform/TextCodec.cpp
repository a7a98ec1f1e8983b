#include "platform/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/Utf8Sequence.h"

namespace corvanta {

namespace {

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

// The code point of the three-byte UTF-8 sequence at the start of `utf8` (checked by the caller).
char32_t ThreeByteCodePoint(std::string_view utf8) {
    const auto at = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[i])); };
    return ((at(0) & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F);
}

// One conversion descriptor per thread and direction: iconv_t is not safe to share, and
// opening one per call is needlessly slow for the many small texts of a run.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter() {
        if (Usable()) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Usable() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `input`. Where the converter stops at a sequence it rejects, `rejected` is given
    // the rest of the input, appends what stands for it and returns how many bytes it took.
    template <typename Rejected>
    std::string Convert(std::string_view input, Rejected rejected) {
        std::string out;
        if (!Usable()) return out;
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        out.reserve(input.size() * 2 + 16);
        char buffer[4096];
        char* in = const_cast<char*>(input.data());  // iconv's signature; it never writes input
        std::size_t inLeft = input.size();
        while (inLeft > 0) {
            char* to = buffer;
            std::size_t toLeft = sizeof buffer;
            const std::size_t done = iconv(handle_, &in, &inLeft, &to, &toLeft);
            out.append(buffer, static_cast<std::size_t>(to - buffer));
            if (done != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ, or EINVAL for a sequence cut off at the end.
            const std::size_t taken = rejected(std::string_view(in, inLeft), out);
            in += taken;
            inLeft -= taken;
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        iconv(handle_, nullptr, nullptr, &to, &toLeft);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        return out;
    }

private:
    iconv_t handle_;
};

}  // namespace

std::string Utf8ToGb18030(std::string_view utf8) {
    thread_local Converter converter("GB18030", "UTF-8");
    return converter.Convert(utf8, [](std::string_view rest, std::string& out) -> std::size_t {
        const auto* p = reinterpret_cast<const unsigned char*>(rest.data());
        std::size_t validPrefix = 0;
        const std::size_t length = Utf8SequenceLength(p, p + rest.size(), validPrefix);
        if (length == 3) {
            const char32_t codePoint = ThreeByteCodePoint(rest);
            for (const PrivateUseCode& code : kPrivateUseCodes) {
                if (code.codePoint != codePoint) continue;
                out += code.bytes;
                return 3;
            }
        }
        out += kReplacementGb18030;
        // A character without a code goes whole; a byte that starts no valid sequence, alone.
        return length == 0 ? 1 : length;
    });
}

std::string Gb18030ToUtf8(std::string_view bytes) {
    thread_local Converter converter("UTF-8", "GB18030");
    return converter.Convert(bytes, [](std::string_view rest, std::string& out) -> std::size_t {
        // Code page 936 has the euro sign as the single byte 0x80, which GB18030 does not.
        out += static_cast<unsigned char>(rest[0]) == 0x80 ? std::string_view("\xE2\x82\xAC") : kReplacementUtf8;
        return 1;
    });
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
