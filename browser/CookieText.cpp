/*
 * Turns a list of cookies into one line of text and takes such a line apart again into name and
 * value pairs.
 */
#include "browser/CookieText.h"

#include <algorithm>

namespace corvanta {

std::string CapturedCookieText(const std::vector<KitCookie>& cookies) {
    std::string text;
    for (const KitCookie& cookie : cookies) text += cookie.name + "=" + cookie.value + "; ";
    return text;
}

std::vector<std::pair<std::string, std::string>> CookiesToPlant(const std::string& text) {
    std::string packed = text;
    packed.erase(std::remove(packed.begin(), packed.end(), ' '), packed.end());
    std::vector<std::pair<std::string, std::string>> cookies;
    std::size_t start = 0;
    while (start <= packed.size()) {
        const std::size_t end = std::min(packed.find(';', start), packed.size());
        const std::string piece = packed.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = piece.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        const std::string name = piece.substr(0, equals);
        // In "a=1a=2" the last "a=" is at index 3, so the value is "2". The search cannot fail,
        // because the piece itself begins with the name and its "=".
        const std::size_t last = piece.rfind(name + "=");
        cookies.emplace_back(name, piece.substr(last + name.size() + 1));
    }
    return cookies;
}

}  // namespace corvanta
