/*
 * Compares, trims and decodes request text byte by byte, independent of the locale. TrimBlanks
 * returns a view into its argument, so the caller's text must outlive it; ToLower, PercentDecode
 * and PairValue return copies. PairValue cuts one pair at a time off the front, trims it with
 * TrimBlanks and, when asked, sends key and value through PercentDecode.
 */
#include "sim/server/TextTools.h"

namespace corvanta::sim {
namespace {

// Only A to Z change, so the bytes of UTF-8 characters pass through.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string ToLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // i + 2 must be a valid index: "%41" at the end of the text becomes "A" (4 * 16 + 1 = 65),
        // while a trailing "%4" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string PairValue(std::string_view pairs, char separator, std::string_view name, bool decode) {
    const auto maybeDecode = [decode](std::string_view text) {
        return decode ? PercentDecode(text) : std::string(text);
    };
    while (!pairs.empty()) {
        const std::size_t end = pairs.find(separator);
        std::string_view pair = TrimBlanks(pairs.substr(0, end));
        pairs = end == std::string_view::npos ? std::string_view() : pairs.substr(end + 1);
        const std::size_t eq = pair.find('=');
        // Trimming comes before decoding, so a blank sent as %20 stays part of the key. Without
        // "=" the whole pair is the key.
        const std::string_view key = TrimBlanks(pair.substr(0, eq));
        if (maybeDecode(key) == name) {
            return eq == std::string_view::npos ? std::string() : maybeDecode(pair.substr(eq + 1));
        }
    }
    return {};
}

}  // namespace corvanta::sim
