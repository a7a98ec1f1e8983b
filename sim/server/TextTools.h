#pragma once
// Small text helpers the server shares between request parsing and the request accessors.
#include <string>
#include <string_view>

namespace corvanta::sim {

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string_view TrimBlanks(std::string_view text);
std::string ToLower(std::string_view text);
// %XX sequences become bytes; a malformed sequence stays as it is. "+" is left alone.
std::string PercentDecode(std::string_view text);
// The value of the first `name` in "a=1&b=2" (separator '&') or "a=1; b=2" (';'); "" when
// absent. With `decode`, names and values are percent-decoded (query and form texts; cookie
// values are opaque and stay as sent).
std::string PairValue(std::string_view pairs, char separator, std::string_view name, bool decode);

}  // namespace corvanta::sim
