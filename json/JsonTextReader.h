#pragma once
// Strict JSON text into a JsonValue tree, in one pass and without recursion: open containers
// wait on explicit stacks and are copied into the arena, contiguous, when they close.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/JsonArena.h"
#include "json/JsonValue.h"

namespace corvanta {

struct JsonReadFailure {
    std::int32_t code = 0;     // a JsonParseError
    std::size_t position = 0;  // byte offset into the text
    const char* message = "";
};

// True when `text` is one JSON value, optionally after a UTF-8 byte-order mark and surrounded
// by JSON white space. On failure `out` is untouched; what was allocated stays in the arena.
bool ReadJsonText(std::string_view text, JsonArena& arena, JsonValue& out, JsonReadFailure* failure = nullptr);

// The UTF-8 bytes of a code point (surrogates are the caller's business).
void AppendUtf8(std::string& out, std::uint32_t code);

// Strict JSON number grammar, the whole text; the value it gives as an IEEE double.
bool ReadJsonNumber(std::string_view text, double& value);

}  // namespace corvanta
