#include <windows.h>

#include <string_view>

#include "platform/LocalTime.h"

namespace corvanta {

// The C runtime refuses times before 1970. The Gregorian calendar repeats every 400 years (the
// same dates on the same weekdays), and the runtime applies one set of zone rules to every year,
// so such a time is converted 400 years later and the year taken back.
bool ToLocalTime(std::time_t time, std::tm& local) {
    constexpr std::time_t kFourCenturies = 146097LL * 86400;
    int shifted = 0;
    while (time < 0 && shifted < 4) {
        time += kFourCenturies;
        ++shifted;
    }
    if (localtime_s(&local, &time) != 0) return false;
    local.tm_year -= 400 * shifted;
    return true;
}

bool LocalePrefers12HourClock() {
    wchar_t format[80] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIMEFORMAT, format, 80) == 0) return false;
    // "h" is the 12-hour hour, "H" the 24-hour one; text in quotes is literal.
    bool quoted = false;
    for (const wchar_t c : std::wstring_view(format)) {
        if (c == L'\'') quoted = !quoted;
        if (!quoted && (c == L'h' || c == L't')) return true;
    }
    return false;
}

}  // namespace corvanta
