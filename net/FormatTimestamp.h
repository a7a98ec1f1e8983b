#pragma once
#include <string>
#include <string_view>

namespace corvanta {

// The platform's epoch timestamps as "yyyy-MM-dd HH:mm:ss".
// - Exactly 10 characters: seconds, shown at the fixed offset UTC+8 whatever the machine's
//   zone. clockMode 1 gives a 12-hour "hh" (no AM/PM marker), 2 the 24-hour clock, any other
//   value the locale's preference (12-hour when its time format uses %I, %p or %r).
// - Anything else: milliseconds (a decimal number), shown in the machine's local zone on the
//   24-hour clock.
// An unusable timestamp gives the empty text.
std::string FormatTimestamp(std::string_view timestamp, int clockMode = 0);

}  // namespace corvanta
