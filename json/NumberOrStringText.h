#pragma once
// The platform sends some numbers (prices, counts, IDs) now as JSON numbers, now as strings.
#include <string>
#include <string_view>

namespace corvanta {

// The text of a value given as JSON text (as `NodeJson` and `GetJson` give it): a number as
// written, a string without its quotes and escapes, null or missing as empty text. So 79.90,
// "79.90" and "1990" read as 79.90, 79.90 and 1990, and "" reads like a missing field.
std::string NumberOrStringText(std::string_view json);

}  // namespace corvanta
