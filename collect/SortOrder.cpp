/*
 * Turns a column of keys into a permutation: element k of the result is the index of the row that
 * belongs at place k, while the keys themselves stay put. The number and date sorts first convert
 * every key to a double and share one value sort; the text sort compares the strings directly.
 * Each path ends in the same comparison sort, whose tie rule makes the order total, so std::sort
 * gives one definite result although it is not stable.
 */
#include "collect/SortOrder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numeric>
#include <string_view>

#include "net/TextNumbers.h"

namespace corvanta {

namespace {
constexpr double kNumberTolerance = 0.0000001;

std::vector<int> Indexes(int count) {
    // A negative count gives an empty order instead of wrapping to a huge size.
    std::vector<int> order(static_cast<size_t>(std::max(count, 0)));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // The year is counted from March, so a leap day falls at its end and the month lengths follow
    // one formula. 1970-01-01 becomes year 1969 with era 4, yoe 369, doy 306 and doe 135080; 4 *
    // 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Seconds on one continuous time line; the lowest value for a text that is no date.
double DateValue(std::string_view text) {
    constexpr double kNoDate = -std::numeric_limits<double>::infinity();
    long long parts[6] = {0, 0, 0, 0, 0, 0};
    size_t i = 0;
    int part = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    for (; part < 6; ++part) {
        const size_t start = i;
        long long value = 0;
        // Nine digits at most keep the value far from overflow; a tenth digit is then met as a
        // separator and ends the parsing.
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - start < 9) {
            value = value * 10 + (text[i] - '0');
            ++i;
        }
        if (i == start) break;
        parts[part] = value;
        if (i >= text.size()) {
            ++part;
            break;
        }
        const char separator = text[i];
        const bool fits = part < 2    ? (separator == '-' || separator == '/')
                          : part == 2 ? (separator == ' ' || separator == 'T')
                                      : separator == ':';
        // The number before an unfitting separator still counts: "2024-03-07x" reads as that day
        // at midnight.
        if (!fits) {
            ++part;
            break;
        }
        ++i;
    }
    if (part < 3) return kNoDate;
    const long long year = parts[0], month = parts[1], day = parts[2];
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return kNoDate;
    if (parts[3] > 23 || parts[4] > 59 || parts[5] > 59) return kNoDate;
    const long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return static_cast<double>(days * 86400 + parts[3] * 3600 + parts[4] * 60 + parts[5]);
}

// Sorts by exact value first and regroups near-equal keys afterwards. A tolerance inside the
// comparison would not be transitive, which std::sort requires.
std::vector<int> ValueSortOrder(const std::vector<double>& values, bool ascending, double tolerance) {
    const int count = static_cast<int>(values.size());
    std::vector<int> order = SortOrder(
        count,
        [&](int a, int b) {
            const double x = values[static_cast<size_t>(a)], y = values[static_cast<size_t>(b)];
            return x < y ? -1 : (x > y ? 1 : 0);
        },
        ascending);
    if (tolerance <= 0) return order;
    // Keys that differ by no more than the tolerance are equal: within such a run the later
    // row comes first, as for exactly equal keys.
    size_t start = 0;
    while (start < order.size()) {
        size_t end = start + 1;
        // The run is measured from its first value, not from neighbour to neighbour, so it cannot
        // drift: of 0, 0.00000006 and 0.00000012 the third starts a new run.
        const double first = values[static_cast<size_t>(order[start])];
        while (end < order.size() && std::fabs(values[static_cast<size_t>(order[end])] - first) <= tolerance) {
            ++end;
        }
        if (end - start > 1)
            std::sort(order.begin() + static_cast<long>(start), order.begin() + static_cast<long>(end),
                      std::greater<>());
        start = end;
    }
    return order;
}
}  // namespace

std::vector<int> SortOrder(int count, const std::function<int(int, int)>& compare, bool ascending) {
    std::vector<int> order = Indexes(count);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = compare(a, b);
        if (c != 0) return ascending ? c < 0 : c > 0;
        // Holds in both directions, and a row compared with itself gives false, as std::sort
        // needs.
        return a > b;
    });
    return order;
}

std::vector<int> NumberSortOrder(const std::vector<std::string>& keys, bool ascending) {
    std::vector<double> values;
    values.reserve(keys.size());
    for (const auto& key : keys) {
        const double value = TextToNumber(key);
        // A NaN would compare equal to every number and break the ordering, so it sorts as zero.
        values.push_back(std::isnan(value) ? 0.0 : value);
    }
    return ValueSortOrder(values, ascending, kNumberTolerance);
}

std::vector<int> TextSortOrder(const std::vector<std::string>& keys, bool ascending, bool caseSensitive) {
    std::vector<std::string> folded;
    const std::vector<std::string>* compared = &keys;
    if (!caseSensitive) {
        folded = keys;
        for (auto& key : folded) {
            for (char& c : key) {
                // Bytes of multi-byte UTF-8 characters lie outside this range and stay as they
                // are.
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            }
        }
        compared = &folded;
    }
    return SortOrder(
        static_cast<int>(keys.size()),
        [&](int a, int b) { return (*compared)[static_cast<size_t>(a)].compare((*compared)[static_cast<size_t>(b)]); },
        ascending);
}

std::vector<int> DateSortOrder(const std::vector<std::string>& keys, bool ascending) {
    std::vector<double> values;
    values.reserve(keys.size());
    for (const auto& key : keys) values.push_back(DateValue(key));
    return ValueSortOrder(values, ascending, 0);
}

}  // namespace corvanta
