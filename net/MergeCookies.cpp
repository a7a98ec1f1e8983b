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

std::string_view CookieName(std::string_view entry) {
    return TrimBlanks(entry.substr(0, entry.find('=')));
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

std::string MergeCookies(std::string* oldCookies, std::string_view received) {
    std::vector<std::string> merged = CookieEntries(received);
    for (std::string& entry : CookieEntries(oldCookies ? std::string_view(*oldCookies) : "")) {
        const std::string_view name = CookieName(entry);
        const bool known = std::any_of(merged.begin(), merged.end(), [&](const std::string& kept) {
            return CookieName(kept) == name;
        });
        if (!known) merged.push_back(std::move(entry));
    }
    std::string result;
    std::vector<std::string_view> written;
    for (const std::string& entry : merged) {
        if (EndsWith(entry, "=deleted")) continue;
        if (std::find(written.begin(), written.end(), entry) != written.end()) continue;
        if (!written.empty()) result += kSeparator;
        result += entry;
        written.push_back(entry);
    }
    if (oldCookies) *oldCookies = result;
    return result;
}

}  // namespace corvanta
