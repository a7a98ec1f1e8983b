#include <windows.h>

#include <string_view>

#include "platform/LocalTime.h"

namespace corvanta {

bool ToLocalTime(std::time_t time, std::tm& local) { return localtime_s(&local, &time) == 0; }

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
