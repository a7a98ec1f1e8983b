/*
 * Turns an epoch timestamp held as text into a date and time line. FormatTimestamp chooses the
 * path by length alone: ten characters go to FormatSeconds, which does its own calendar arithmetic
 * at a fixed offset, and any other length goes to FormatMilliseconds, which parses with
 * ScriptNumber and asks the platform for local time. Both paths end in Compose, and both answer
 * text they cannot use with an empty string.
 */
#include "net/FormatTimestamp.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/LocalTime.h"

namespace corvanta {

namespace {

struct CivilTime {
    long long year;
    int month, day, hour, minute, second;
};

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
CivilTime FromEpochSeconds(long long seconds) {
    // Division truncates toward zero, so a time before 1970 needs the correction below: -1 gives
    // day 0 and rest -1, which becomes day -1 and 86399, the last second of 1969-12-31.
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so the
    // month formula needs no leap-year case.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Counts months from March (0) to February (11). Day 0 of the epoch arrives here as dayOfYear
    // 306, giving shifted 10, month 1 and day 1; January and February belong to the next calendar
    // year, so 1969 becomes 1970.
    const long long shifted = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {
        year, month, day, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

// yearWidth: 4 for the date formatter's "yyyy"; 0 for the script engine's plain year number.
std::string Compose(int yearWidth, long long year, int month, int day, int hour, int minute, int second) {
    char text[64];
    std::snprintf(text, sizeof text, "%0*lld-%02d-%02d %02d:%02d:%02d", yearWidth, year, month, day, hour, minute,
                  second);
    return text;
}

// Needs a non-empty text because front() is read unchecked; the ten-character test in
// FormatTimestamp guarantees that, and leaves nine characters after a minus sign.
std::string FormatSeconds(std::string_view timestamp, int clockMode) {
    std::string_view digits = timestamp;
    const bool negative = digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    long long seconds = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    // from_chars stops without an error at the first character that is not a digit, so only the
    // end check rejects "12345abcde".
    if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '+') {
        return {};
    }
    if (negative) seconds = -seconds;
    constexpr long long kBeijingOffset = 8 * 3600;
    // Adding the offset before the split makes the UTC fields read as UTC+8: "0000000000" gives
    // 1970-01-01 08:00:00.
    const CivilTime time = FromEpochSeconds(seconds + kBeijingOffset);
    const bool twelveHour = clockMode == 1 || (clockMode != 2 && LocalePrefers12HourClock());
    int hour = time.hour;
    // Hours 0 and 12 both show as 12, and 13 shows as 01.
    if (twelveHour) {
        hour %= 12;
        if (hour == 0) hour = 12;
    }
    return Compose(4, time.year, time.month, time.day, hour, time.minute, time.second);
}

bool IsScriptBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The number a script engine makes of the text when setting a date's time value: a decimal
// literal (sign, fraction, exponent) or a hexadecimal one, surrounded by blanks. NaN otherwise.
double ScriptNumber(std::string_view text) {
    while (!text.empty() && IsScriptBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsScriptBlank(text.back())) text.remove_suffix(1);
    const double invalid = std::nan("");
    if (text.empty()) return invalid;  // the engine would take 0, a date nobody meant
    // A bare "0x" fails the size test and falls through to the decimal parse, which stops at the
    // "x" and rejects it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        unsigned long long value = 0;
        const auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
        if (error != std::errc() || end != text.data() + text.size()) return invalid;
        return static_cast<double>(value);
    }
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') text.remove_prefix(1);
    // The sign was removed by hand because from_chars accepts no leading plus. It does accept a
    // minus, so without this test "+-5" would pass.
    if (text.empty() || text.front() == '+' || text.front() == '-') return invalid;
    double value = 0;
    // from_chars also reads "inf" and "nan"; the finite check in FormatMilliseconds turns those
    // away.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return invalid;
    return negative ? -value : value;
}

std::string FormatMilliseconds(std::string_view timestamp) {
    double milliseconds = ScriptNumber(timestamp);
    // The engine's time value range; beyond it the date is invalid.
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > 8.64e15) return {};
    milliseconds = std::trunc(milliseconds);
    // Floor keeps times before 1970 in the right second: -1500 ms belongs to second -2, where
    // truncation would give -1.
    const auto seconds = static_cast<std::time_t>(std::floor(milliseconds / 1000.0));
    std::tm local{};
    if (!ToLocalTime(seconds, local)) return {};
    long long year = local.tm_year + 1900LL;
    if (year <= 0) year = 1 - year;  // the engine writes years before 1 as "N B.C."
    return Compose(0, year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace

std::string FormatTimestamp(std::string_view timestamp, int clockMode) {
    // The length decides before any parsing, so a ten-character text that fails as seconds is not
    // tried again as milliseconds.
    if (timestamp.size() == 10) return FormatSeconds(timestamp, clockMode);
    return FormatMilliseconds(timestamp);
}

}  // namespace corvanta
