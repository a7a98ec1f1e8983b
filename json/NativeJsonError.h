#pragma once
// The error codes of the native reader's parses (NativeJsonDocument::ParseText,
// NativeJsonNode::ParseInto). The values are negative and fixed: callers test them as
// numbers.
#include <cstddef>

namespace corvanta {

enum NativeJsonError : int {
    kNativeJsonNoError = 0,
    kNativeJsonNoText = -2,  // nothing but blanks, or no place to put the value
    kNativeJsonOutOfMemory = -3,
    kNativeJsonObjectSyntax = -4,   // a key missing, a value where a key belongs
    kNativeJsonOpenContainer = -5,  // an object or array left open
    kNativeJsonValueSyntax = -6,    // a bad literal, bad quotes, a misplaced bracket, trailing text
    kNativeJsonOpenQuote = -7,      // a string left open
    kNativeJsonTooDeep = -8,        // containers nested deeper than kJsonMaxDepth
};

// How deep containers may nest. Real answers nest a handful of levels; a text of nothing but
// "[" would otherwise hold a frame per byte.
inline constexpr int kJsonMaxDepth = 512;

// The native reader's tree may take this many bytes per byte of text (at least the floor); a
// text that would need more fails as kNativeJsonOutOfMemory.
inline constexpr std::size_t kNativeJsonBudgetPerByte = 12;
inline constexpr std::size_t kNativeJsonBudgetFloor = std::size_t{1} << 20;

}  // namespace corvanta
