#pragma once
// The single-pass parser behind NativeJsonDocument::ParseText (the grammar and the error
// codes are described there). No recursion over the input: open containers live on an
// explicit stack, so any nesting depth parses.
#include <cstddef>
#include <string_view>

#include "json/JsonNode.h"
#include "json/NativeJsonArena.h"
#include "json/NativeJsonError.h"

namespace corvanta {

struct NativeJsonParseResult {
    int code = kNativeJsonNoError;  // a NativeJsonError
    std::size_t position = 0;
};

// Parses `text` into `target`, which keeps its key, parent and place. The text is copied into
// the arena, and strings without escapes point into that copy. On failure the target is
// null. Throws std::bad_alloc when memory runs out (the caller reports kNativeJsonOutOfMemory).
NativeJsonParseResult ParseNativeJson(NativeJsonArena& arena, JsonNode* target, std::string_view text, int options);
// The same, parsing `text` where it lies: escapes are decoded in place and strings point into
// it, so the buffer must outlive the tree.
NativeJsonParseResult ParseNativeJsonInPlace(NativeJsonArena& arena, JsonNode* target, char* text, std::size_t size,
                                             int options);

}  // namespace corvanta
