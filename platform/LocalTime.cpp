/*
 * Formats a time in the local zone; a result of 128 characters or more comes back empty.
 */
#include "platform/LocalTime.h"

namespace corvanta {

std::string FormatLocalTime(std::time_t time, const char* format) {
    std::tm local{};
    if (!ToLocalTime(time, local)) return {};
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

}  // namespace corvanta
