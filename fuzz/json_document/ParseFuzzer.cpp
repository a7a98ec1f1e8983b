// Any bytes: Parse must not crash, and whatever it accepts must print as JSON that reads back
// to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/JsonDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    corvanta::JsonDocument doc;
    corvanta::ScriptError error;
    doc.Parse(text, false, &error);
    const std::string json = doc.ToText();
    if (json.empty()) return 0;
    corvanta::JsonDocument again;
    // A root string is kept as it is: its content was already read once.
    if (!again.Parse(json, true) && json != "null") std::abort();
    if (again.ToText() != json) std::abort();
    (void)doc.GetText();
    (void)doc.Count();
    return 0;
}
