#include "net/TextNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace corvanta {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Skips leading blanks and an optional sign; returns true for a minus.
bool TakeSign(std::string_view& text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    if (text.empty()) return false;
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') text.remove_prefix(1);
    return negative;
}

std::string StripTrailingZeros(std::string text) {
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

std::string NumberToText(double value) {
    if (value == 0) return "0";  // also -0
    char buffer[400];
    auto done = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
    std::string text(buffer, done.ptr);
    const double magnitude = std::fabs(value);
    if (text.find('e') == std::string::npos || !(magnitude >= 1e-15 && magnitude < 1e21)) {
        return text;
    }
    if (magnitude >= 1) {
        // Too many digits for the 13-digit form: round to 13 significant digits, then print
        // the whole number.
        double rounded = value;
        std::from_chars(text.data(), text.data() + text.size(), rounded);
        done = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 0);
        return std::string(buffer, done.ptr);
    }
    // Fixed notation with 13 significant digits after the leading zeros.
    const int leadingZeros = -static_cast<int>(std::floor(std::log10(magnitude)));
    done = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, leadingZeros + 12);
    return StripTrailingZeros(std::string(buffer, done.ptr));
}

long long TextToInteger(std::string_view text) {
    const bool negative = TakeSign(text);
    // Accumulate towards the sign so that the most negative value fits.
    long long result = 0;
    constexpr long long kMax = std::numeric_limits<long long>::max();
    constexpr long long kMin = std::numeric_limits<long long>::min();
    for (const char c : text) {
        if (!IsDigit(c)) break;
        const int digit = c - '0';
        if (negative) {
            if (result < (kMin + digit) / 10) return kMin;
            result = result * 10 - digit;
        } else {
            if (result > (kMax - digit) / 10) return kMax;
            result = result * 10 + digit;
        }
    }
    return result;
}

namespace {

// Prices, sales and bounds are short plain decimals, read for every product of a page. With at
// most 15 digits and no exponent, digits / 10^fraction is exact in a double and correctly
// rounded, so the general conversion is only needed for the rest.
std::optional<double> ShortDecimal(std::string_view text) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::uint64_t digits = 0;
    int count = 0;
    int fraction = -1;  // digits after the point; -1 before a point
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            if (++count > 15) return std::nullopt;
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            if (fraction >= 0) ++fraction;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else {
            break;
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) return std::nullopt;
    const double value = static_cast<double>(digits);
    return fraction > 0 ? value / kPowers[fraction] : value;
}

}  // namespace

double TextToNumber(std::string_view text) {
    const bool negative = TakeSign(text);
    // Only a decimal number may follow: "inf", "nan" and hexadecimal forms give 0.
    const bool startsNumber =
        !text.empty() && (IsDigit(text.front()) || (text.front() == '.' && text.size() > 1 && IsDigit(text[1])));
    if (!startsNumber) return 0;
    if (const auto exact = ShortDecimal(text)) return negative ? -*exact : *exact;
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Either too large or too small; the exponent's sign tells which.
        const std::string_view parsed(text.data(), static_cast<std::size_t>(end - text.data()));
        const std::size_t e = parsed.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < parsed.size() && parsed[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

}  // namespace corvanta
