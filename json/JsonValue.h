#pragma once
// The tree behind JsonDocument: 16-byte values and 32-byte members, all allocated from one
// JsonArena that the document owns. Nothing in the tree has a destructor, so a tree of any depth
// goes away by freeing the arena's blocks; containers hold their children contiguously.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvanta {

enum class JsonKind : std::uint8_t { Undefined, Null, False, True, Number, String, Array, Object };

struct JsonMember;

struct JsonValue {
    // flags bits
    static constexpr std::uint8_t kHasPlaceholder = 1;  // String: holds U+2400 (stored backslash)
    static constexpr std::uint8_t kGrown = 2;           // Array/Object: capacity is std::bit_ceil(size)

    JsonKind kind = JsonKind::Undefined;
    std::uint8_t flags = 0;
    std::uint32_t size = 0;  // bytes of a string, elements of an array, members of an object
    union {
        double number = 0;
        const char* text;
        JsonValue* items;
        JsonMember* members;
    };

    bool IsNullish() const { return kind == JsonKind::Undefined || kind == JsonKind::Null; }
    bool IsContainer() const { return kind == JsonKind::Array || kind == JsonKind::Object; }
    std::string_view Text() const { return {text, size}; }

    static JsonValue MakeNumber(double value) {
        JsonValue v;
        v.kind = JsonKind::Number;
        v.number = value;
        return v;
    }
    static JsonValue MakeBool(bool value) {
        JsonValue v;
        v.kind = value ? JsonKind::True : JsonKind::False;
        return v;
    }
    static JsonValue MakeNull() {
        JsonValue v;
        v.kind = JsonKind::Null;
        return v;
    }
};

struct JsonMember {
    const char* name = nullptr;
    std::uint32_t nameSize = 0;
    std::uint32_t hash = 0;
    JsonValue value;

    std::string_view Name() const { return {name, nameSize}; }
};

static_assert(sizeof(JsonValue) == 16);
static_assert(sizeof(JsonMember) == 32);

// FNV-1a over the name's bytes; members carry it so lookups and duplicate checks compare
// integers before texts.
inline std::uint32_t JsonNameHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

}  // namespace corvanta
