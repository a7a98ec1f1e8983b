#include "json/NumberOrStringText.h"

#include "json/JsonDocument.h"

namespace corvanta {

std::string NumberOrStringText(std::string_view json) {
    if (json == "null") return {};
    if (json.size() < 2 || json.front() != '"' || json.back() != '"') return std::string(json);
    const std::string_view inner = json.substr(1, json.size() - 2);
    // Escapes are rare in these fields; only they need the reader.
    if (inner.find('\\') == std::string_view::npos) return std::string(inner);
    JsonDocument value;
    if (!value.Parse(json)) return {};
    return value.GetText();
}

}  // namespace corvanta
