#pragma once
// The tree behind a NativeJsonDocument, and the node operations that keep its lists and
// member tables consistent. Used by the parser, the printer and the node handles.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/JsonNode.h"
#include "json/NativeJsonArena.h"

namespace corvanta {

struct NativeJsonTree {
    NativeJsonArena arena;
    JsonNode* root = nullptr;
    std::string source;  // the text of a parse that took its text over; strings point into it
};

namespace native_json {

// Objects up to this many members are searched in order; larger ones get a hash table.
inline constexpr std::size_t kLinearMembers = 8;

std::uint32_t HashKey(std::string_view key);

// Makes the node an empty value of `type`, keeping its key, parent and place.
void ResetNode(JsonNode* node, int type);
// Moves the value of `source` (type, value, children) into `target`, which keeps its key,
// parent and place. `source` must not be used afterwards.
void MoveValue(JsonNode* target, JsonNode* source);

JsonNode* FindMember(const JsonNode* object, std::string_view key);
JsonNode* ChildAt(const JsonNode* container, std::size_t index);

// Sets the object's members from a list in source order. A later member with the key of an
// earlier one gives its value to the earlier one, which keeps its place.
void SetMembers(NativeJsonArena& arena, JsonNode* object, JsonNode* const* members, std::size_t count);
void SetElements(NativeJsonArena& arena, JsonNode* array, JsonNode* const* elements, std::size_t count);

// Adds `child` (its key set) to the object and returns the member that now holds the value:
// the child, or the existing member of that key, which takes the child's value in place.
JsonNode* PutMember(NativeJsonArena& arena, JsonNode* object, JsonNode* child);
// Inserts before `index` (at most the element count).
void InsertElement(NativeJsonArena& arena, JsonNode* array, std::size_t index, JsonNode* child);
void RemoveChild(JsonNode* container, std::size_t index);
std::size_t IndexOfChild(const JsonNode* container, const JsonNode* child);
// A detached copy of `source` and everything below it; texts and keys are copied too, so
// the source may belong to another tree.
JsonNode* DeepCopy(NativeJsonArena& arena, const JsonNode* source);

}  // namespace native_json
}  // namespace corvanta
