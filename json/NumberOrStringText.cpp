#include "json/NumberOrStringText.h"

#include "json/NativeJsonDocument.h"

namespace corvanta {

std::string NumberOrStringText(std::string_view json) {
    if (json == "null") return {};
    if (json.size() < 2 || json.front() != '"' || json.back() != '"') return std::string(json);
    const std::string_view inner = json.substr(1, json.size() - 2);
    // Escapes are rare in these fields; only they need the reader.
    if (inner.find('\\') == std::string_view::npos) return std::string(inner);
    NativeJsonDocument value;
    if (!value.ParseText("[" + std::string(json) + "]")) return {};
    return value.NodeValueText("[0]");
}

}  // namespace corvanta
