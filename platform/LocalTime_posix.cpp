/*
 * Converts with localtime_r, which fills the caller's own tm, and searches the current locale's
 * time format for the 12-hour conversions.
 */
#include <langinfo.h>

#include <string_view>

#include "platform/LocalTime.h"

namespace corvanta {

bool ToLocalTime(std::time_t time, std::tm& local) { return localtime_r(&time, &local) != nullptr; }

bool LocalePrefers12HourClock() {
    const std::string_view format = nl_langinfo(T_FMT);
    for (const std::string_view twelveHour : {"%I", "%l", "%p", "%r"}) {
        if (format.find(twelveHour) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace corvanta
