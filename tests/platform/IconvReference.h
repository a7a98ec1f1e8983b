#pragma once
// The codec as it was built on the C library's converter (glibc iconv), kept as the reference
// the table-driven codec must agree with byte for byte, and as the peer of its benchmark.
// Linux only: Windows has no such converter.
#include <iconv.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/Utf8Sequence.h"

namespace corvanta::iconv_reference {

// One conversion descriptor per thread and direction, reset before each text.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter() {
        if (Usable()) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Usable() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Where the converter stops at a sequence it rejects, `rejected` is given the rest of the
    // input, appends what stands for it and returns how many bytes it took.
    template <typename Rejected>
    std::string Convert(std::string_view input, Rejected rejected) {
        std::string out;
        if (!Usable()) return out;
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        char buffer[4096];
        char* in = const_cast<char*>(input.data());  // iconv's signature; it never writes input
        std::size_t inLeft = input.size();
        while (inLeft > 0) {
            char* to = buffer;
            std::size_t toLeft = sizeof buffer;
            const std::size_t done = iconv(handle_, &in, &inLeft, &to, &toLeft);
            out.append(buffer, static_cast<std::size_t>(to - buffer));
            if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
            const std::size_t taken = rejected(std::string_view(in, inLeft), out);
            in += taken;
            inLeft -= taken;
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t handle_;
};

// Private-use characters without a GB18030-2022 code, written with their code page 936 codes.
inline std::string_view PrivateUseCode(char32_t codePoint) {
    static constexpr std::string_view kCodes[] = {
        "\xA6\xD9", "\xA6\xDA", "\xA6\xDB", "\xA6\xDC", "\xA6\xDD", "\xA6\xDE", "\xA6\xDF", "\xA6\xEC",
        "\xA6\xED", "\xA6\xF3", "\xFE\x51", "\xFE\x52", "\xFE\x53", "\xFE\x59", "\xFE\x61", "\xFE\x66",
        "\xFE\x67", "\xFE\x6C", "\xFE\x6D", "\xFE\x76", "\xFE\x7E", "\xFE\x90", "\xFE\x91", "\xFE\xA0"};
    static constexpr char32_t kCodePoints[] = {0xE78D, 0xE78E, 0xE78F, 0xE790, 0xE791, 0xE792, 0xE793, 0xE794,
                                               0xE795, 0xE796, 0xE816, 0xE817, 0xE818, 0xE81E, 0xE826, 0xE82B,
                                               0xE82C, 0xE831, 0xE832, 0xE83B, 0xE843, 0xE854, 0xE855, 0xE864};
    for (std::size_t i = 0; i < std::size(kCodePoints); ++i) {
        if (kCodePoints[i] == codePoint) return kCodes[i];
    }
    return {};
}

inline std::string Utf8ToGb18030(std::string_view utf8) {
    thread_local Converter converter("GB18030", "UTF-8");
    return converter.Convert(utf8, [](std::string_view rest, std::string& out) -> std::size_t {
        const auto* p = reinterpret_cast<const unsigned char*>(rest.data());
        std::size_t validPrefix = 0;
        const std::size_t length = Utf8SequenceLength(p, p + rest.size(), validPrefix);
        if (length == 3) {
            const char32_t codePoint = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            if (const std::string_view code = PrivateUseCode(codePoint); !code.empty()) {
                out += code;
                return 3;
            }
        }
        out += "\x84\x31\xA4\x37";  // U+FFFD
        return length == 0 ? 1 : length;
    });
}

inline std::string Gb18030ToUtf8(std::string_view bytes) {
    thread_local Converter converter("UTF-8", "GB18030");
    return converter.Convert(bytes, [](std::string_view rest, std::string& out) -> std::size_t {
        out += static_cast<unsigned char>(rest[0]) == 0x80 ? std::string_view("\xE2\x82\xAC")
                                                           : std::string_view("\xEF\xBF\xBD");
        return 1;
    });
}

}  // namespace corvanta::iconv_reference
