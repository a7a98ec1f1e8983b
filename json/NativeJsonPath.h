#pragma once
// Splits a node path ("data.products[3].title") into steps, one at a time, without
// allocating unless a name holds a backslash escape.
#include <cstddef>
#include <string>
#include <string_view>

namespace corvanta {

struct NativeJsonPathStep {
    enum Kind { kName, kIndex, kAppend };  // kAppend: "[]"
    Kind kind = kName;
    std::string_view name;  // valid until the next call of Next
    std::size_t index = 0;
};

class NativeJsonPathReader {
public:
    explicit NativeJsonPathReader(std::string_view path) : path_(path) {}
    // The next step; false at the end of the path or at a malformed index step ("[x]",
    // "[-1]", an index too large, a "[" without "]"), after which Malformed() is true.
    bool Next(NativeJsonPathStep& step);
    bool Malformed() const { return malformed_; }

private:
    std::string_view path_;
    std::size_t pos_ = 0;
    std::string scratch_;
    bool malformed_ = false;
};

}  // namespace corvanta
