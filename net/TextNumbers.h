#pragma once
// The program's number conventions for texts. All three ignore the process locale.
#include <string>
#include <string_view>

namespace corvanta {

// At most 13 significant digits and no trailing zeros: 19.9, 20, 0.1, -3.25. Plain digits for
// magnitudes from 1e-15 up to 1e21; an exponent only beyond them.
std::string NumberToText(double value);
// Leading blanks, an optional sign, then the digits up to the first other character; no digits
// gives 0. Values beyond the 64-bit range saturate.
long long TextToInteger(std::string_view text);
// Leading blanks, an optional sign, digits with an optional fraction and exponent ("1e3" is
// 1000, "12abc" is 12). Anything else gives 0; too large gives +/-infinity.
double TextToNumber(std::string_view text);

}  // namespace corvanta
