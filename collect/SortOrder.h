#pragma once
// The order a list sort puts rows in. Rows whose keys are equal come out in the reverse of
// their order before the sort, in both directions.
#include <functional>
#include <string>
#include <vector>

namespace corvanta {

// Keys read as numbers (TextToNumber); keys within 1e-7 of each other count as equal.
std::vector<int> NumberSortOrder(const std::vector<std::string>& keys, bool ascending);

// `compare(a, b)` orders the keys of rows a and b: negative, zero or positive.
std::vector<int> SortOrder(int count, const std::function<int(int, int)>& compare, bool ascending);

// Keys compared byte by byte; unless caseSensitive, ASCII letters compare as upper case.
std::vector<int> TextSortOrder(const std::vector<std::string>& keys, bool ascending, bool caseSensitive);

// Keys read as dates and times ("2024-03-07 14:05:09", "/" also separates the date; the time
// may be missing or end after the minutes). Unreadable keys sort before every date.
std::vector<int> DateSortOrder(const std::vector<std::string>& keys, bool ascending);

}  // namespace corvanta
