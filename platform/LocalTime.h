#pragma once
// The local time of day and its text, the same on every system (localtime_r is POSIX only, and
// std::localtime shares one buffer between threads).
#include <ctime>
#include <string>

namespace corvanta {

// False when the time cannot be represented in the local zone.
bool ToLocalTime(std::time_t time, std::tm& local);
// The time in the local zone through strftime's `format` ("%Y-%m-%d %H:%M:%S"); empty when it
// cannot be represented.
std::string FormatLocalTime(std::time_t time, const char* format);
// Whether the user's locale shows times on the 12-hour clock (POSIX: its time format uses %I,
// %l, %p or %r; Windows: the user's time format has "h" or the AM/PM marker "t").
bool LocalePrefers12HourClock();

}  // namespace corvanta
