/*
 * Formats strings, cent amounts and sales counts as text with integer arithmetic, so no
 * floating-point rounding enters the results.
 */
#include "sim/platform/JsonText.h"

#include "json/JsonTextWriter.h"

namespace corvanta::sim {

// The qualifier picks the writer in the outer namespace; without it the function would call
// itself.
void AppendJsonString(std::string& out, std::string_view text) { corvanta::AppendJsonString(out, text); }

std::string JsonString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    AppendJsonString(out, text);
    return out;
}

std::string CentsText(long long cents) {
    std::string out;
    if (cents < 0) {
        out += '-';
        cents = -cents;
    }
    out += std::to_string(cents / 100);
    const long long fraction = cents % 100;
    if (fraction != 0) {
        out += '.';
        out += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) out += static_cast<char>('0' + fraction % 10);
    }
    return out;
}

std::string ShortCountText(long long value, std::string_view unit) {
    if (value < 10'000) return std::to_string(value);
    if (value >= 100'000) return std::to_string(value / 100'000 * 10) + std::string(unit) + "+";
    std::string text = std::to_string(value / 10'000);
    // Cuts and does not round: 12,999 becomes 1.2, and 10,500 becomes plain 1 because its tenth is
    // 0.
    if (const long long tenth = value % 10'000 / 1'000; tenth != 0) text += "." + std::to_string(tenth);
    return text + std::string(unit);
}

}  // namespace corvanta::sim
