#pragma once
// One node of a NativeJsonDocument tree. Nodes, texts and lists all live in the document's
// arena (NativeJsonArena): nothing here owns heap memory of its own, and a node is released
// only with the whole arena.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvanta {

// Type codes as the readers report them; kJsonMissing is what a path that finds nothing gives.
enum JsonType : int {
    kJsonMissing = -1,
    kJsonNull = 0,
    kJsonDouble = 1,   // a number with a fraction or an exponent
    kJsonInteger = 2,  // signed 64-bit
    kJsonBoolean = 3,
    kJsonString = 4,
    kJsonArray = 5,
    kJsonObject = 6,
};

struct JsonNode {
    JsonNode* parent;
    JsonNode* next;  // next member in the same hash bucket of the parent's table
    const char* key;
    std::size_t keySize;
    std::uint32_t keyHash;
    int type;
    bool isRoot;
    // A parsed double keeps only its literal; the value is converted from it when read.
    bool hasNumber;
    union {
        double number;
        std::int64_t integer;
        bool truth;
    };
    // The characters of a string, or the text form of a number or boolean.
    const char* text;
    std::size_t textSize;
    // Elements of an array, or the members of an object in insertion order.
    JsonNode** items;
    std::size_t count;
    std::size_t capacity;
    // Hash buckets of an object; small objects have none and are searched in order.
    JsonNode** buckets;
    std::size_t bucketCount;

    // Makes the node an empty value of `newType`; its key, parent and place stay.
    void ResetValue(int newType) {
        type = newType;
        hasNumber = false;
        integer = 0;
        text = nullptr;
        textSize = 0;
        items = nullptr;
        count = capacity = 0;
        buckets = nullptr;
        bucketCount = 0;
    }

    std::string_view Key() const { return {key, keySize}; }
    std::string_view Text() const { return {text, textSize}; }
};

}  // namespace corvanta
