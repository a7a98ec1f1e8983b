#include "collect/SalesRange.h"

#include "net/TextNumbers.h"

namespace corvanta {

namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::string SalesTextToNumber(std::string_view text) {
    std::string result(text);
    ReplaceAll(result, "已售", "");
    ReplaceAll(result, "w", "000");
    ReplaceAll(result, "W", "000");
    ReplaceAll(result, ".", "");
    return result.empty() ? "0" : result;
}

bool InRange(std::string_view value, std::string_view low, std::string_view high) {
    constexpr double kTolerance = 0.0000001;
    const double v = TextToNumber(value);
    return v - TextToNumber(low) >= -kTolerance && v - TextToNumber(high) <= kTolerance;
}

}  // namespace corvanta
