/*
 * Combines newly received cookies with older ones into a single cookie text. Both texts are split
 * into entries, old entries are added where their name is still free, and a second pass drops
 * deletions and duplicates before joining. That order matters, because a deletion must first
 * displace the old cookie it refers to.
 */
#include "net/MergeCookies.h"

#include <algorithm>
#include <vector>

#include "net/HeaderBlock.h"

namespace corvanta {
namespace {

constexpr std::string_view kSeparator = "; ";

// Trimmed, closed with "; " when it ends with ";", split at "; ". A trailing empty piece is
// dropped; inner empty pieces stay.
std::vector<std::string> CookieEntries(std::string_view text) {
    std::string closed(TrimBlanks(text));
    // Turns "a=1;" into "a=1; " so that the final semicolon is cut off as a separator instead of
    // staying in the entry.
    if (!closed.empty() && closed.back() == ';') closed += ' ';
    std::vector<std::string> entries;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = closed.find(kSeparator, start);
        if (end == std::string::npos) {
            if (start < closed.size()) entries.push_back(closed.substr(start));
            return entries;
        }
        entries.push_back(closed.substr(start, end - start));
        start = end + kSeparator.size();
    }
}

// An entry without "=" is its own name, since substr then takes the whole text.
std::string_view CookieName(std::string_view entry) { return TrimBlanks(entry.substr(0, entry.find('='))); }

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

std::string MergeCookies(std::string* oldCookies, std::string_view received) {
    std::vector<std::string> merged = CookieEntries(received);
    for (std::string& entry : CookieEntries(oldCookies ? std::string_view(*oldCookies) : "")) {
        // This view points into entry, so it must not be read after the move below.
        const std::string_view name = CookieName(entry);
        const bool known = std::any_of(merged.begin(), merged.end(),
                                       [&](const std::string& kept) { return CookieName(kept) == name; });
        if (!known) merged.push_back(std::move(entry));
    }
    // These views point into merged, which must not change from here on.
    std::vector<std::string_view> kept;
    for (const std::string& entry : merged) {
        // A received "a=deleted" has already kept the old "a=1" out of merged, so dropping it here
        // removes the cookie altogether.
        if (EndsWith(entry, "=deleted")) continue;
        if (std::find(kept.begin(), kept.end(), entry) != kept.end()) continue;
        kept.push_back(entry);
    }
    // An inner empty entry that ends up last would leave a trailing separator.
    if (!kept.empty() && kept.back().empty()) kept.pop_back();
    std::string result;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) result += kSeparator;
        result += kept[i];
    }
    if (oldCookies) *oldCookies = result;
    return result;
}

}  // namespace corvanta
