#pragma once
// One JSON value read by path expressions: the reader behind every feature that reads the
// store console's and the selection pool's responses.
//
// Paths are member expressions relative to the root, which is named "da": "data.total",
// "itemList[3].relItemId", "['error_msg']", "[\"x\"]", "da.result", or empty for the root.
// A path that begins with "da" is used as written only when it leads to a value that is not
// null; otherwise it is read relative to the root, so "data.total" means root.data.total.
// Reads never fail loudly: a missing member anywhere, null, a wrong type on the way or a
// malformed path gives the empty value (empty text, 0, false, no names).
//
// Results follow what a script engine holding the value would give: numbers are IEEE doubles
// printed the ECMAScript way (12.50 -> "12.5", 1e21 -> "1e+21"), arrays read as text are
// their elements joined by ",", objects read as text are "[object Object]", and compact JSON
// keeps members in insertion order (a repeated name keeps its first position and its last
// value). Member names are listed in insertion order too, integer-like names included.
//
// Backslash guard: texts stored with SetValue keep U+2400 where they had a backslash, and
// every text result turns U+2400 back into a backslash (a JSON result writes it escaped).
//
// Parsing is strict JSON (RFC 8259) plus a leading UTF-8 byte-order mark. A text that is a
// single string literal is read once more: when the string's content is itself a JSON text,
// the document holds that value; blank content leaves the document empty; other content
// fails. (Parse(text, true) keeps the string as it is.) Invalid UTF-8 and unpaired surrogate
// escapes inside strings become U+FFFD. Nesting depth is unlimited: nothing in parsing,
// printing, copying or destroying recurses over the input.
//
// A document is movable, not copyable: it belongs to the worker that made it. GetObject and
// GetElementObject give new, independent documents.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/JsonArena.h"
#include "json/JsonValue.h"

namespace corvanta {

class JsonPathReader;

// What a failed Parse reports. A successful Parse clears it.
struct ScriptError {
    std::int32_t number = 0;  // a JsonParseError code; 0 when the text was read
    std::string source;       // "JSON" when set
    std::string description;
    std::string helpFile;
    std::int32_t helpContext = 0;
    std::string text;         // always empty: the input can hold secrets, so none of it is copied
    std::int32_t line = 0;    // 1-based
    std::int32_t column = 0;  // 1-based, in bytes
};

enum JsonParseError : std::int32_t {
    kJsonNoError = 0,
    kJsonUnexpectedEnd = 1,
    kJsonUnexpectedCharacter = 2,
    kJsonBadNumber = 3,
    kJsonBadString = 4,
    kJsonTrailingText = 5,
    kJsonTooLarge = 6,
    kJsonStringNotJson = 7,  // a string literal whose content is not a JSON text
    kJsonTooDeep = 8,        // containers nested deeper than kJsonMaxDepth
};

class JsonDocument {
public:
    // Type codes of TypeOf.
    static constexpr int kTypeMissing = 0;  // null or undefined
    static constexpr int kTypeBoolean = 1;
    static constexpr int kTypeNumber = 2;
    static constexpr int kTypeObject = 4;
    static constexpr int kTypeArray = 5;
    static constexpr int kTypeString = 6;
    // AllValues joins and splits the values at this text, so a value holding it splits too.
    static constexpr std::string_view kValueSeparator = "[2020年7月20日20时0分0秒]";

    JsonDocument();  // the root is an empty object
    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;
    ~JsonDocument();

    // Replaces the whole value. True when the new root is neither null nor undefined; a text
    // that fails leaves the root undefined, so every read is empty.
    bool Parse(std::string_view text, bool asLiteral = false, ScriptError* error = nullptr);
    bool Clear();                // root becomes an empty object
    std::string ToText() const;  // compact JSON of the root; empty when the root is undefined

    // Rewrites `path` to the root-qualified form ("data.x" -> "da.data.x"); true when it
    // designates a value that is neither null nor undefined.
    bool ResolvePath(std::string& path) const;
    bool Exists(std::string_view path = {}) const;
    int TypeOf(std::string_view path = {}) const;

    std::string GetText(std::string_view path = {}, bool asJson = false) const;
    std::string GetJson(std::string_view path = {}) const;
    // Numbers, and texts that are a JSON number ("19.90"); 0 for everything else.
    double GetNumber(std::string_view path = {}) const;
    std::int32_t Count(std::string_view path = {}) const;  // array length, else 0
    int MemberNames(std::vector<std::string>& names, std::string_view path = {}) const;
    int AllValues(std::vector<std::string>& values, std::string_view path = {}, bool recursive = false) const;
    JsonDocument GetObject(std::string_view path = {}) const;

    // Element `index` of the array at the path (or the member named by the index), read as
    // GetObject and GetText read values.
    JsonDocument GetElementObject(std::int32_t index, std::string_view path = {}) const;
    std::string GetElementText(std::int32_t index, std::string_view path = {}, bool asJson = false) const;

    // Writers return true when the value was stored. A path whose parent is missing or not a
    // container stores nothing. The root-name rule applies as for reads, so "da.new" names
    // root.da.new unless root.new already exists: write new members without the "da".
    // An index past an array's end pads it with undefined (written as null), up to kMaxPadding.
    //
    // Plain text is stored as it is (backslashes kept through U+2400). asJson parses `value`
    // as JSON. An object at the path takes a JSON object's members in: member objects merge
    // the same way, member arrays take the new elements at their end, other members are
    // replaced or added. Otherwise the value at the path is replaced; empty JSON text stores
    // undefined (left out of JSON, listed by MemberNames).
    bool SetValue(std::string_view path, std::string_view value, bool asJson = false);
    // `expression` must be a JSON text; anything else stores nothing and returns false.
    bool SetExpression(std::string_view path, std::string_view expression);
    bool SetNumber(std::string_view path, double number);
    // Turns the value at the path into an array unless it is one, then adds the value at the
    // end (or the front). isRaw: `value` is JSON text; otherwise it is stored as plain text.
    bool Append(std::string_view value, std::string_view path = {}, bool isRaw = false, bool atFront = false);
    // Array: sets the element. Object: sets the member named by the decimal index.
    bool SetElement(std::int32_t index, std::string_view path, std::string_view value, bool isRaw = false);
    // Arrays only; a negative index counts from the end. True for any array.
    bool RemoveElement(std::int32_t index, std::string_view path = {});
    // Deletes an object member, or leaves a hole in an array; the root cannot be removed.
    bool Remove(std::string_view path);

    // Largest run of undefined elements a write adds in front of the element it sets.
    static constexpr std::uint32_t kMaxPadding = 65536;

private:
    const JsonValue* Find(std::string_view path) const;
    // The steps `path` takes from the root: as written when it begins with the root name and
    // leads to a value that is not null, otherwise relative to the root.
    JsonPathReader Route(std::string_view path, bool* asWritten = nullptr) const;
    const JsonValue* FindElement(std::int32_t index, std::string_view path) const;
    // Where an assignment to `path` would go; null when it cannot.
    JsonValue* Locate(std::string_view path);
    bool Assign(std::string_view path, const JsonValue& value);
    bool ParseValue(std::string_view text, JsonValue& out, ScriptError* error);
    JsonValue TextValue(std::string_view text, bool guardBackslash);
    bool ElementValue(std::string_view value, bool isRaw, JsonValue& out);
    static JsonDocument Copy(const JsonValue* value);

    JsonArena arena_;
    JsonValue root_;
};

}  // namespace corvanta
