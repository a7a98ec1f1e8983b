/*
 * Cuts a piece of text out from between two markers by plain byte search. TextBetween first
 * expands the quote placeholder in both markers, then calls FindText twice, the second time from
 * where the left marker ends. No state is kept between calls.
 */
#include "net/TextBetween.h"

#include <algorithm>

namespace corvanta {

namespace {

constexpr std::string_view kQuoteMarker = "#引号";

// Bytes outside A to Z pass unchanged, so UTF-8 sequences stay intact and the locale plays no
// part.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// A single pass that does not rescan its output. The result is never longer than the input, so one
// reserve is enough.
std::string ExpandQuoteMarker(std::string_view marker) {
    std::string out;
    out.reserve(marker.size());
    while (!marker.empty()) {
        if (marker.starts_with(kQuoteMarker)) {
            out += '"';
            marker.remove_prefix(kQuoteMarker.size());
        } else {
            out += marker.front();
            marker.remove_prefix(1);
        }
    }
    return out;
}

std::size_t FindText(std::string_view haystack, std::string_view needle, std::size_t from, bool ignoreCase) {
    if (from > haystack.size()) return std::string_view::npos;
    if (!ignoreCase) return haystack.find(needle, from);
    const auto begin = haystack.begin() + static_cast<std::ptrdiff_t>(from);
    const auto found = std::search(begin, haystack.end(), needle.begin(), needle.end(),
                                   [](char a, char b) { return Lower(a) == Lower(b); });
    // An empty needle matches at `from`, even at the very end, where std::search also returns
    // end().
    if (found == haystack.end() && !needle.empty()) return std::string_view::npos;
    return static_cast<std::size_t>(found - haystack.begin());
}

std::string TextBetween(std::string_view source, std::string_view left, std::string_view right, std::size_t start,
                        bool ignoreCase) {
    const std::string leftMarker = ExpandQuoteMarker(left);
    const std::string rightMarker = ExpandQuoteMarker(right);
    const std::size_t leftAt = FindText(source, leftMarker, start, ignoreCase);
    if (leftAt == std::string_view::npos) return {};
    // With source "a=[x]" and markers "[" and "]", leftAt is 2, valueAt 3 and rightAt 4, giving
    // "x".
    const std::size_t valueAt = leftAt + leftMarker.size();
    const std::size_t rightAt = FindText(source, rightMarker, valueAt, ignoreCase);
    if (rightAt == std::string_view::npos) return {};
    return std::string(source.substr(valueAt, rightAt - valueAt));
}

}  // namespace corvanta
