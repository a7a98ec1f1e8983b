/*
 * Walks a header block line by line, capitalises the name in front of the first colon and leaves
 * the value untouched.
 */
#include "net/NormaliseHeaderNames.h"

namespace corvanta {
namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string NormaliseHeaderNames(std::string_view block) {
    std::string result;
    bool first = true;
    std::size_t start = 0;
    // The "<=" also visits an empty last line. The loop ends because start moves to two past the
    // size after the final line.
    while (start <= block.size()) {
        std::size_t end = block.find("\r\n", start);
        if (end == std::string_view::npos) end = block.size();
        const std::string_view line = block.substr(start, end - start);
        start = end + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string normalised(line);
        // The first letter of the name and every letter after a "-" become capitals.
        for (std::size_t i = 0; i < colon; ++i) {
            // "x-forwarded-for" becomes "X-Forwarded-For"; the loop stops at the colon, so dashes
            // in the value have no effect.
            if (i == 0 || normalised[i - 1] == '-') normalised[i] = UpperAscii(normalised[i]);
        }
        if (!first) result += "\r\n";
        result += normalised;
        first = false;
    }
    return result;
}

}  // namespace corvanta
