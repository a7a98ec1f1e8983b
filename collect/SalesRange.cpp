#include "collect/SalesRange.h"

#include "net/TextNumbers.h"

namespace corvanta {

std::string SalesTextToNumber(std::string_view text) {
    // One pass for the three replacements: "已售" goes, "w" or "W" becomes "000", "." goes.
    constexpr std::string_view kSold = "已售";
    std::string result;
    result.reserve(text.size() + 6);
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, kSold.size()) == kSold) {
            i += kSold.size();
            continue;
        }
        const char c = text[i++];
        if (c == 'w' || c == 'W') {
            result += "000";
        } else if (c != '.') {
            result += c;
        }
    }
    return result.empty() ? "0" : result;
}

bool InRange(std::string_view value, std::string_view low, std::string_view high) {
    constexpr double kTolerance = 0.0000001;
    const double v = TextToNumber(value);
    return v - TextToNumber(low) >= -kTolerance && v - TextToNumber(high) <= kTolerance;
}

}  // namespace corvanta
