#pragma once
// Writing JSON text by hand: the generators build large pages and must stay fast.
#include <string>
#include <string_view>

namespace corvanta::sim {

// Appends `text` as a JSON string, quotes included. UTF-8 passes through unchanged.
void AppendJsonString(std::string& out, std::string_view text);
std::string JsonString(std::string_view text);
// Cents as the shortest decimal yuan text: 2990 -> "29.9", 5000 -> "50", 1999 -> "19.99".
std::string CentsText(long long cents);

// A count as the platform's pages abbreviate it, in tens of thousands named by `unit` ("w" or
// "万"): 356 -> "356", 12345 -> "1.2w", 50000 -> "5w", 250000 -> "20w+".
std::string ShortCountText(long long value, std::string_view unit);

}  // namespace corvanta::sim
