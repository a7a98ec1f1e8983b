// Fuzzed paths against a fixed document: reads must never create anything, writes and edits
// must leave a tree that still prints as parseable text (within the reader's limits).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/NativeJsonDocument.h"
#include "json/NativeJsonError.h"

namespace {
constexpr const char* kDocument =
    R"({"data":{"itemSize":12,"a.b":{"[x]":5}},"products":[)"
    R"({"productTitle":"T\n","itemId":1,"price":1.50},{"itemId":"2"},[1,[2,{"k":null}]]],)"
    R"("k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9})";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using corvanta::NativeJsonDocument;
    if (size == 0) return 0;
    const int operation = data[0] % 8;
    const std::string_view path(reinterpret_cast<const char*>(data) + 1, size - 1);
    NativeJsonDocument document;
    if (!document.ParseText(kDocument)) std::abort();
    const std::string before = document.NodeJson("");

    (void)document.NodeJson(path);
    (void)document.NodeJson(path, true);
    (void)document.NodeValueText(path);
    (void)document.NodeCount(path);
    (void)document.NodeType(path);
    (void)document.NodeInt64(path);
    (void)document.NodeDouble(path);
    (void)document.NodeBool(path);
    (void)document.Parent(path).NodeKey("");
    (void)document.MemberNames(path);
    if (document.NodeJson("") != before) std::abort();

    NativeJsonDocument value;
    if (!value.ParseText(R"({"v":[1,"x"]})")) std::abort();
    switch (operation) {
        case 0:
            document.SetInt(path, 7);
            break;
        case 1:
            document.SetString(path, "s\r\n");
            break;
        case 2:
            document.SetCopy(path, value);
            break;
        case 3:
            document.AddMember(path, "v", value);
            break;
        case 4:
            document.AppendElement(path, value);
            break;
        case 5:
            document.RemoveMember(path, "k3");
            document.RemoveElement(path, 0);
            break;
        case 6:
            document.MergeMembers(path, value);
            document.SortMembers(path, true);
            break;
        case 7:
            document.ParseInto(path, R"(['a',{"b":2}])");
            document.Clear(path);
            break;
    }
    // Writes may build what a parse refuses on purpose (a path like "[9696]" pads an array with
    // nulls past the reader's memory budget, or nests past its depth limit); anything else that
    // does not read back is a fault.
    NativeJsonDocument again;
    int error = corvanta::kNativeJsonNoError;
    if (!again.ParseText(document.NodeJson(""), corvanta::kJsonDecodeUnicode, &error) &&
        error != corvanta::kNativeJsonOutOfMemory && error != corvanta::kNativeJsonTooDeep) {
        std::abort();
    }
    return 0;
}
