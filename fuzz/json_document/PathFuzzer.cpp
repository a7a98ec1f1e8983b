// Fuzzed paths through every read and write of a fixed document: no crash, no hang, and a
// read never changes the document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "json/JsonDocument.h"

namespace {

constexpr std::string_view kDocument = R"({"result":1,"pcursor":"20","error_msg":"错误\\",
"data":{"total":12.5,"list":[1,[2,{"a":null}],"x"],"o":{"k":"v","12":true}},"da":{"x":[]},
"itemList":[{"relItemId":22488761234567,"itemTitle":"标题\n😀","reservePrice":"19.90"}]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view path(reinterpret_cast<const char*>(data), size);
    corvanta::JsonDocument doc;
    if (!doc.Parse(kDocument)) std::abort();
    const std::string before = doc.ToText();
    std::vector<std::string> list;
    std::string resolved(path);
    (void)doc.ResolvePath(resolved);
    (void)doc.Exists(path);
    (void)doc.TypeOf(path);
    (void)doc.GetText(path);
    (void)doc.GetJson(path);
    (void)doc.GetNumber(path);
    (void)doc.Count(path);
    (void)doc.MemberNames(list, path);
    (void)doc.AllValues(list, path, true);
    (void)doc.GetObject(path).ToText();
    (void)doc.GetElementObject(1, path).ToText();
    (void)doc.GetElementText(0, path);
    if (doc.ToText() != before) std::abort();

    (void)doc.SetValue(path, "v\\");
    (void)doc.SetValue(path, R"({"m":[1]})", true);
    (void)doc.SetExpression(path, "[1,2]");
    (void)doc.SetNumber(path, 2.5);
    (void)doc.Append("1", path, true);
    (void)doc.Append("t", path, false, true);
    (void)doc.SetElement(3, path, "e");
    (void)doc.RemoveElement(-1, path);
    (void)doc.Remove(path);
    // Whatever the writes did, the document still prints as JSON that reads back.
    corvanta::JsonDocument again;
    const std::string after = doc.ToText();
    if (!after.empty() && after != "null" && !again.Parse(after, true)) std::abort();
    return 0;
}
