#include "collect/SalesRange.h"

#include "net/TextNumbers.h"

namespace corvanta {

std::string SalesTextToNumber(std::string_view text) {
    // One pass for the three replacements: "已售" goes, "w" or "W" becomes "000", "." goes.
    // No reservation: the usual result ("12000") fits in the string itself.
    constexpr std::string_view kSold = "已售";
    std::string result;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == kSold[0] && text.substr(i, kSold.size()) == kSold) {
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

void RangeBounds::Update(std::string_view low, std::string_view high) {
    if (converted_ && low == lowText_ && high == highText_) return;
    lowText_ = low;
    highText_ = high;
    low_ = TextToNumber(low);
    high_ = TextToNumber(high);
    converted_ = true;
}

bool RangeBounds::Contains(std::string_view value) const {
    constexpr double kTolerance = 0.0000001;
    const double v = TextToNumber(value);
    return v - low_ >= -kTolerance && v - high_ <= kTolerance;
}

bool InRange(std::string_view value, std::string_view low, std::string_view high) {
    RangeBounds bounds;
    bounds.Update(low, high);
    return bounds.Contains(value);
}

}  // namespace corvanta
