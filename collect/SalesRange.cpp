/*
 * Turns a sales text as shown on a page into plain digits, and tests whether a value lies between
 * two bounds given as text. SalesTextToNumber reads from left to right with helpers that shorten
 * the view as they take something off it. RangeBounds keeps its converted bounds, so many values
 * can be tested against one range without converting it again; Update has to come before Contains,
 * as in InRange.
 */
#include "collect/SalesRange.h"

#include <algorithm>

#include "net/TextNumbers.h"

namespace corvanta {

namespace {

constexpr std::string_view kSold = "已售";
constexpr std::string_view kTenThousand = "万";
constexpr std::string_view kIdeographicBlank = "\xE3\x80\x80";
constexpr int kTenThousandDigits = 4;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes `prefix` off the front of `text` when it is there.
bool Take(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

void SkipBlanks(std::string_view& text) {
    while (Take(text, " ") || Take(text, "\t") || Take(text, kIdeographicBlank)) {
    }
}

std::string_view TakeDigits(std::string_view& text) {
    std::size_t n = 0;
    while (n < text.size() && IsDigit(text[n])) ++n;
    const std::string_view digits = text.substr(0, n);
    text.remove_prefix(n);
    return digits;
}

}  // namespace

std::string SalesTextToNumber(std::string_view text) {
    // Worked on the digits as text, so a figure of any length keeps every digit and a
    // fraction of ten thousand ("1.25w") comes out exact.
    SkipBlanks(text);
    Take(text, kSold);
    SkipBlanks(text);
    const std::string_view whole = TakeDigits(text);
    std::string_view fraction;
    // A point counts only with a digit behind it. ".5w" is therefore read as 5000, while "5."
    // gives "5".
    if (!text.empty() && text.front() == '.' && text.size() > 1 && IsDigit(text[1])) {
        text.remove_prefix(1);
        fraction = TakeDigits(text);
    }
    if (whole.empty() && fraction.empty()) return "0";
    SkipBlanks(text);
    const bool tenThousands = Take(text, "w") || Take(text, "W") || Take(text, kTenThousand);
    SkipBlanks(text);
    const bool more = Take(text, "+");

    std::string digits(whole);
    // "已售1.25w+" has the whole part "1" and the fraction "25", which is padded to "2500" and makes
    // "12500+". Fraction digits past the fourth are dropped, and without the ten-thousand mark the
    // whole fraction is: "3.7" gives "3".
    if (tenThousands) {
        const std::string_view shifted = fraction.substr(0, std::min<std::size_t>(fraction.size(), kTenThousandDigits));
        digits += shifted;
        digits.append(kTenThousandDigits - shifted.size(), '0');
    }
    // "0.5w" has become "05000" by now and loses its leading zero; a text of zeros alone becomes a
    // single "0".
    const std::size_t first = digits.find_first_not_of('0');
    std::string result = first == std::string::npos ? std::string("0") : digits.substr(first);
    if (more) result += '+';
    return result;
}

void RangeBounds::Update(std::string_view low, std::string_view high) {
    // The flag makes the first call convert even if its bounds equal the texts held at the start.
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
    // Both ends belong to the range, and the tolerance absorbs rounding in binary fractions.
    return v - low_ >= -kTolerance && v - high_ <= kTolerance;
}

bool InRange(std::string_view value, std::string_view low, std::string_view high) {
    RangeBounds bounds;
    bounds.Update(low, high);
    return bounds.Contains(value);
}

}  // namespace corvanta
