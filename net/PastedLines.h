#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

// The lines of a pasted list: split at CR LF (LF alone also ends a line), empty lines skipped,
// every other line kept byte for byte.
std::vector<std::string> PastedLines(std::string_view clipboardText);

}  // namespace corvanta
