/*
 * Builds, splits and reads the header text that goes with a request and its response.
 * CompleteHeaderBlock appends missing standard lines, and SplitHeaderBlock turns such a block into
 * name and value pairs, skipping the empty lines that appending can produce. RemoveCookieLabels
 * and CollectSetCookies work on cookie text in the same way. All of them rest on two small
 * helpers, a CR LF splitter and a search that ignores ASCII case, and keep no state between calls.
 */
#include "net/HeaderBlock.h"

#include <algorithm>
#include <array>

namespace corvanta {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Splits at CR LF; every piece is kept, empty ones included.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // The pieces are views into the text, which must outlive them. An empty text gives one empty
    // piece, and a text ending in CR LF gives an empty last piece.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(kLineBreak, start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + kLineBreak.size();
    }
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // For an all-blank text, first would be npos and the substr below would throw.
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from) {
    // A start equal to the size is allowed and searches an empty range; beyond it the iterator
    // would run past the end.
    if (from > text.size()) return std::string_view::npos;
    const auto hit = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), needle.begin(),
                                 needle.end(), [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
    // The search returns the end both for no match and for an empty needle at the end of the text,
    // so an empty needle is counted as found.
    if (hit == text.end() && !needle.empty()) return std::string_view::npos;
    return static_cast<std::size_t>(hit - text.begin());
}

std::string CompleteHeaderBlock(std::string_view block, std::string_view url, bool post) {
    struct Standard {
        std::string_view label;
        std::string_view line;
    };
    static constexpr std::array<Standard, 4> kStandard{{
        {"Accept:", "Accept: */*"},
        {"Referer:", ""},  // the line carries the URL
        {"Accept-Language:", "Accept-Language: zh-cn"},
        {"User-Agent:", "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"},
    }};
    std::string result(block);
    for (const Standard& standard : kStandard) {
        // Searches the caller's block, not the growing result, so a label inside the appended URL
        // cannot suppress a later standard line. The colon in the label keeps "Accept-Language:"
        // from counting as "Accept:".
        if (FindNoCase(block, standard.label) != std::string_view::npos) continue;
        // The break goes in front of each added line, so an empty block yields a result that
        // starts with CR LF.
        result += kLineBreak;
        if (standard.line.empty()) {
            result += "Referer: ";
            result += url;
        } else {
            result += standard.line;
        }
    }
    if (post && FindNoCase(block, "Content-Type:") == std::string_view::npos) {
        result += kLineBreak;
        result += "Content-Type: application/x-www-form-urlencoded";
    }
    return result;
}

std::vector<HeaderLine> SplitHeaderBlock(std::string_view block) {
    std::vector<HeaderLine> headers;
    for (std::string_view line : SplitLines(block)) {
        // Splits at the first colon only, so a value such as a URL keeps its own colons.
        const std::size_t colon = line.find(':');
        if (line.empty() || colon == std::string_view::npos) continue;
        HeaderLine header{std::string(TrimBlanks(line.substr(0, colon))),
                          std::string(TrimBlanks(line.substr(colon + 1)))};
        // Exact and case-sensitive on purpose: "Connection: Keep-Alive" is sent.
        if (header.name == "Connection" && header.value == "keep-alive") continue;
        headers.push_back(std::move(header));
    }
    return headers;
}

bool RemoveCookieLabels(std::string& cookieText) {
    constexpr std::string_view kLabel = "Cookie:";
    bool removed = false;
    std::size_t at = 0;
    // The position stays where the label was cut, so a repeated label directly behind it is found
    // next: "Cookie:Cookie:a" becomes "a".
    while ((at = FindNoCase(cookieText, kLabel, at)) != std::string_view::npos) {
        cookieText.erase(at, kLabel.size());
        removed = true;
    }
    return removed;
}

std::string CollectSetCookies(std::string_view responseHeaders) {
    constexpr std::string_view kLabel = "Set-Cookie:";
    std::string cookies;
    bool first = true;
    for (std::string_view line : SplitLines(responseHeaders)) {
        const std::size_t separator = line.find(": ");
        if (separator == std::string_view::npos || line.substr(0, separator) != "Set-Cookie") {
            continue;
        }
        std::string cookie;
        // Without a semicolon the whole line is kept and every label in it is erased. With one,
        // only the text between the label and the first semicolon counts: "Set-Cookie: a=1;
        // Path=/" gives "a=1".
        if (line.find(';') == std::string_view::npos) {
            cookie.assign(line);
            for (std::size_t at; (at = FindNoCase(cookie, kLabel)) != std::string::npos;) {
                cookie.erase(at, kLabel.size());
            }
            cookie = std::string(TrimBlanks(cookie));
        } else {
            // The name check above puts the label at position 0, so start is 11. The label holds
            // no semicolon, so the search from there finds the one already known to exist.
            const std::size_t label = FindNoCase(line, kLabel);
            const std::size_t start = label + kLabel.size();
            const std::size_t end = line.find(';', start);
            cookie = std::string(TrimBlanks(line.substr(start, end - start)));
        }
        // A flag rather than a test for empty text, because an empty cookie also takes a place: an
        // empty one followed by "a=1" gives "; a=1".
        if (!first) cookies += "; ";
        cookies += cookie;
        first = false;
    }
    return cookies;
}

}  // namespace corvanta
