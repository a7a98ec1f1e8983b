#pragma once
// The whole-shop collection's sales text and range rules.
#include <string>
#include <string_view>

namespace corvanta {

// "已售1.2w" -> "12000", "已售356" -> "356", "已售10w+" -> "10000+": literal replacements of
// "已售" (removed), "w" in either case (-> "000") and "." (removed); empty text gives "0".
std::string SalesTextToNumber(std::string_view text);

// Both bounds inclusive within 1e-7; each text is taken by its leading number (else 0).
bool InRange(std::string_view value, std::string_view low, std::string_view high);

}  // namespace corvanta
