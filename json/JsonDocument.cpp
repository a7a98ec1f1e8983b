/*
 * Keeps a JSON tree whose nodes, names and texts live in one arena, and reads or changes it
 * through script-like paths. Reads go through Find; Assign, Append and Remove choose the same
 * starting point through Route, so a path means the same to both. Parse and Clear recycle the
 * arena, which ends every pointer into the old tree. Other changes only add to it, so replaced
 * values keep their memory until then. Values are copied shallowly inside the tree, so whatever is
 * assigned must already have its children and text in this document's arena.
 */
#include "json/JsonDocument.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <utility>

#include "json/JsonPath.h"
#include "json/JsonTextReader.h"
#include "json/JsonTextWriter.h"

namespace corvanta {
namespace {

constexpr std::string_view kRootName = "da";
// Takes the place of a backslash in texts stored by TextValue with its guard on.
constexpr std::string_view kPlaceholder = "\xE2\x90\x80";  // U+2400
// Keeps std::bit_ceil in Reserve within 32 bits: the largest size allowed rounds up to 0x80000000.
constexpr std::uint32_t kMaxContainerSize = 0x7FFFFFFF;

JsonValue EmptyObject() {
    JsonValue value;
    value.kind = JsonKind::Object;
    value.members = nullptr;
    return value;
}

JsonValue EmptyArray() {
    JsonValue value;
    value.kind = JsonKind::Array;
    value.items = nullptr;
    return value;
}

// The byte after the root name must not continue a name, so "data" is an ordinary member although
// it begins with "da".
bool StartsWithRootName(std::string_view path) {
    return path.starts_with(kRootName) && (path.size() == kRootName.size() || !IsPathNameByte(path[kRootName.size()]));
}

// Room for `needed` children; parsed containers are packed, grown ones have power-of-two room.
template <class T>
bool Reserve(JsonArena& arena, JsonValue& container, T*& children, std::uint32_t needed) {
    // The room is not stored but worked out from the size: a grown container of 5 children has
    // room for 8. After removals, or below 4 children, this can understate the room, which costs a
    // copy but never overruns the array.
    std::uint32_t capacity = (container.flags & JsonValue::kGrown) != 0 && container.size > 0
                                 ? std::bit_ceil(container.size)
                                 : container.size;
    if (needed <= capacity) return true;
    if (needed > kMaxContainerSize) return false;
    std::uint32_t room = std::max<std::uint32_t>(4, std::bit_ceil(needed));
    T* grown = arena.AllocateArray<T>(room);
    // The old array stays in the arena with stale contents, so a pointer to a child taken before
    // the growth no longer reaches the tree.
    if (container.size > 0) std::memcpy(static_cast<void*>(grown), children, container.size * sizeof(T));
    children = grown;
    container.flags |= JsonValue::kGrown;
    return true;
}

// Does not look for an existing member of that name; MemberSlot and Merge do so before they call
// it. The new value starts as the default one, and the pointer holds until the object grows or
// loses a member.
JsonValue* AddMember(JsonArena& arena, JsonValue& object, std::string_view name) {
    if (!Reserve(arena, object, object.members, object.size + 1)) return nullptr;
    JsonMember& member = object.members[object.size++];
    member = JsonMember();
    member.name = arena.CopyText(name);
    member.nameSize = static_cast<std::uint32_t>(name.size());
    member.hash = JsonNameHash(name);
    return &member.value;
}

// Element `index` of an array, padding the array with undefined up to it.
JsonValue* ElementSlot(JsonArena& arena, JsonValue& array, std::uint32_t index) {
    if (index < array.size) return &array.items[index];
    // The index is at or past the end here, so the subtraction cannot wrap. For size 2 and index 5
    // it gives 3, the holes at 2, 3 and 4; within the limit, the array then gets size 6.
    if (index - array.size > JsonDocument::kMaxPadding) return nullptr;
    if (!Reserve(arena, array, array.items, index + 1)) return nullptr;
    for (std::uint32_t i = array.size; i <= index; ++i) array.items[i] = JsonValue();
    array.size = index + 1;
    return &array.items[index];
}

JsonValue* MemberSlot(JsonArena& arena, JsonValue& object, std::string_view name) {
    const JsonMember* member = FindJsonMember(object, name);
    if (member != nullptr) return const_cast<JsonValue*>(&member->value);
    return AddMember(arena, object, name);
}

// The returned view points into `digits`, so the caller's buffer must outlive it. Sixteen bytes
// are enough, as a 32-bit index has at most ten digits.
std::string_view IndexName(std::uint32_t index, char (&digits)[16]) {
    auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    return {digits, static_cast<std::size_t>(end - digits)};
}

// Where an assignment through `step` from `parent` goes; null when script would not store it.
JsonValue* StepSlot(JsonArena& arena, JsonValue& parent, const JsonPathStep& step) {
    char digits[16];
    if (parent.kind == JsonKind::Object) {
        // An index on an object addresses the member named by its digits, so [7] means the member
        // "7".
        return MemberSlot(arena, parent, step.isIndex ? IndexName(step.index, digits) : step.name);
    }
    if (parent.kind == JsonKind::Array) {
        std::uint32_t index = step.index;
        // A name on an array counts only if it reads as an index; for another name nothing is
        // stored.
        if (!step.isIndex && !ReadArrayIndex(step.name, index)) return nullptr;
        return ElementSlot(arena, parent, index);
    }
    return nullptr;
}

// Object members merge into object members and arrays take the other array's elements; every
// other value replaces what was there. No recursion: pairs wait on a list.
void Merge(JsonArena& arena, JsonValue& target, const JsonValue& source) {
    // Both sides must be objects, and the source must lie in the same arena: its values are taken
    // over with their child arrays, not copied deeply, so it should not be used on its own
    // afterwards.
    std::vector<std::pair<JsonValue*, const JsonValue*>> pending{{&target, &source}};
    std::vector<std::pair<std::uint32_t, const JsonValue*>> nested;
    while (!pending.empty()) {
        auto [into, from] = pending.back();
        pending.pop_back();
        nested.clear();
        for (std::uint32_t i = 0; i < from->size; ++i) {
            const JsonMember& member = from->members[i];
            const JsonMember* existing = FindJsonMember(*into, member.Name());
            if (existing == nullptr) {
                JsonValue* slot = AddMember(arena, *into, member.Name());
                if (slot != nullptr) *slot = member.value;
                continue;
            }
            JsonValue& old = const_cast<JsonValue&>(existing->value);
            if (old.kind == JsonKind::Object && member.value.kind == JsonKind::Object) {
                // Remember the position: adding members to `into` may move its storage.
                nested.emplace_back(static_cast<std::uint32_t>(existing - into->members), &member.value);
            } else if (old.kind == JsonKind::Array && member.value.kind == JsonKind::Array) {
                const JsonValue& more = member.value;
                // [1,2] merged with [3] gives [1,2,3]. If the joined size is over the limit, the
                // old array stays as it was.
                if (more.size > 0 && Reserve(arena, old, old.items, old.size + more.size)) {
                    std::memcpy(static_cast<void*>(old.items + old.size), more.items, more.size * sizeof(JsonValue));
                    old.size += more.size;
                }
            } else {
                old = member.value;
            }
        }
        // By now all members of `into` are added and its storage no longer moves, so positions can
        // become pointers. Work on a nested object may move that object's own members, but not the
        // entry that holds it.
        for (auto [position, from2] : nested) pending.emplace_back(&into->members[position].value, from2);
    }
}

void SplitJoinedValues(std::string_view joined, std::vector<std::string>& values) {
    // Join-then-split, as the values were always handed over: a value holding the separator
    // splits, and an empty last piece is dropped.
    values.clear();
    // With "|" standing for the separator, "a||b|" gives "a", "" and "b": empty pieces before the
    // end are kept. An empty joined text gives no values.
    while (!joined.empty()) {
        std::size_t at = joined.find(JsonDocument::kValueSeparator);
        if (at == std::string_view::npos) {
            values.emplace_back(joined);
            break;
        }
        values.emplace_back(joined.substr(0, at));
        joined.remove_prefix(at + JsonDocument::kValueSeparator.size());
    }
}

}  // namespace

// Starting as an empty object lets members be assigned without a Parse before.
JsonDocument::JsonDocument() : root_(EmptyObject()) {}

// The tree's pointers stay good because the arena's blocks change owner, not address. The source
// is left with an undefined root, so it needs a Parse or Clear before members can be set in it.
JsonDocument::JsonDocument(JsonDocument&& other) noexcept
    : arena_(std::move(other.arena_)), root_(std::exchange(other.root_, JsonValue())) {}

JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept {
    if (this != &other) {
        arena_ = std::move(other.arena_);
        root_ = std::exchange(other.root_, JsonValue());
    }
    return *this;
}

JsonDocument::~JsonDocument() = default;

// Adds to the arena without resetting it, so the current tree and pointers into it survive; the
// setters rely on this.
bool JsonDocument::ParseValue(std::string_view text, JsonValue& out, ScriptError* error) {
    JsonReadFailure failure;
    if (ReadJsonText(text, arena_, out, &failure)) return true;
    if (error != nullptr) {
        error->number = failure.code;
        error->source = "JSON";
        error->description = failure.message;
        std::string_view before = text.substr(0, std::min(failure.position, text.size()));
        std::size_t lineStart = before.rfind('\n');
        // Line and column count from 1, the column in bytes. For a failure at position 4 of "{", a
        // line feed, two blanks and "x", one line feed lies before it, so the line is 2, and the
        // column is 4 - 2 + 1 = 3.
        error->line = static_cast<std::int32_t>(
            std::min<std::size_t>(std::count(before.begin(), before.end(), '\n') + 1, 0x7FFFFFFF));
        error->column = static_cast<std::int32_t>(std::min<std::size_t>(
            before.size() - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1, 0x7FFFFFFF));
    }
    return false;
}

// The old tree is gone even when the read fails; the root is then undefined. The text must not be
// a view into this document's own values, since the arena is recycled before the read. False can
// also come without an error filled in: for a plain null, or for a string holding only blanks.
bool JsonDocument::Parse(std::string_view text, bool asLiteral, ScriptError* error) {
    if (error != nullptr) *error = ScriptError();
    arena_.Reset();
    root_ = JsonValue();
    // An estimate that lets most of the tree share one block: 1000 bytes of text reserve 1564. If
    // it falls short, the arena adds blocks during the read.
    arena_.Reserve(text.size() + text.size() / 2 + 64);
    JsonValue value;
    if (!ParseValue(text, value, error)) return false;
    // Only one layer is unwrapped: if the content is itself a string literal, the result stays a
    // string. The view of the content stays good during the second read, because that read only
    // adds to the arena.
    if (value.kind == JsonKind::String && !asLiteral) {
        // The text is read as script source, so a string literal's content is read again.
        std::string_view content = value.Text();
        if (content.find_first_not_of(" \t\r\n") == std::string_view::npos) return false;
        // Positions in `inner` count from the start of the content, not of the text the caller
        // gave, so they are not passed on.
        ScriptError inner;
        if (!ParseValue(content, value, &inner)) {
            if (error != nullptr) {
                error->number = kJsonStringNotJson;
                error->source = "JSON";
                error->description = "The string's content is not a JSON value";
                error->line = 1;
                error->column = 1;
            }
            return false;
        }
    }
    root_ = value;
    return !root_.IsNullish();
}

bool JsonDocument::Clear() {
    arena_.Reset();
    // The old root points into memory the arena will hand out again, so it has to be replaced
    // together with the reset.
    root_ = EmptyObject();
    return true;
}

std::string JsonDocument::ToText() const { return GetJson({}); }

// A leading "da" is first taken as the root itself; if that leads to nothing or to null, the whole
// path is tried from the root, with "da" as a member name. In {"da":{"x":1}} the path "da.x" thus
// finds 1 on the second try. An empty path is the root. The result can be a null or undefined
// value as well as a null pointer, so callers check both.
const JsonValue* JsonDocument::Find(std::string_view path) const {
    if (StartsWithRootName(path)) {
        const JsonValue* value = WalkJsonPath(root_, path.substr(kRootName.size()), false);
        if (value != nullptr && !value->IsNullish()) return value;
    }
    if (path.empty()) return &root_;
    return WalkJsonPath(root_, path, path.front() != '[');
}

// Rewrites the path to begin at the root name: "x.y" becomes "da.x.y", "[0]" becomes "da[0]", and
// an empty path "da". A path that only worked with "da" as a member becomes "da.da.x". The path is
// rewritten even when nothing is found there and the result is false.
bool JsonDocument::ResolvePath(std::string& path) const {
    bool asWritten = false;
    Route(path, &asWritten);
    if (asWritten) return true;
    // The lookup has to come before the edits below, which would change what the path means.
    const JsonValue* value = Find(path);
    if (path.empty()) {
        path = kRootName;
    } else if (path.front() == '[') {
        path.insert(0, kRootName);
    } else {
        path.insert(0, ".");
        path.insert(0, kRootName);
    }
    return value != nullptr && !value->IsNullish();
}

bool JsonDocument::Exists(std::string_view path) const {
    const JsonValue* value = Find(path);
    return value != nullptr && !value->IsNullish();
}

// A stored null or undefined gives the same answer as a path that leads nowhere.
int JsonDocument::TypeOf(std::string_view path) const {
    const JsonValue* value = Find(path);
    if (value == nullptr) return kTypeMissing;
    switch (value->kind) {
        case JsonKind::Undefined:
        case JsonKind::Null:
            return kTypeMissing;
        case JsonKind::True:
        case JsonKind::False:
            return kTypeBoolean;
        case JsonKind::Number:
            return kTypeNumber;
        case JsonKind::String:
            return kTypeString;
        case JsonKind::Array:
            return kTypeArray;
        case JsonKind::Object:
            return kTypeObject;
    }
    return -1;
}

// A path that leads nowhere gives an empty text in both forms, so it cannot be told from an empty
// string read as script text; Exists tells them apart.
std::string JsonDocument::GetText(std::string_view path, bool asJson) const {
    std::string text;
    if (const JsonValue* value = Find(path)) {
        if (asJson) {
            AppendJsonText(text, *value);
        } else {
            AppendScriptText(text, *value);
        }
    }
    return text;
}

std::string JsonDocument::GetJson(std::string_view path) const { return GetText(path, true); }

// Strings are read as numbers once outer blanks are cut: in "  12 " the first kept byte is 2 and
// the last 3, so two bytes remain. Everything else, booleans included, gives 0, as does a missing
// value.
double JsonDocument::GetNumber(std::string_view path) const {
    const JsonValue* value = Find(path);
    if (value == nullptr) return 0;
    if (value->kind == JsonKind::Number) return value->number;
    if (value->kind == JsonKind::String) {
        std::string_view text = value->Text();
        std::size_t first = text.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos) return 0;
        text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
        double number = 0;
        if (ReadJsonNumber(text, number)) return number;
    }
    return 0;
}

std::int32_t JsonDocument::Count(std::string_view path) const {
    const JsonValue* value = Find(path);
    if (value == nullptr || value->kind != JsonKind::Array) return 0;
    return static_cast<std::int32_t>(std::min<std::uint32_t>(value->size, 0x7FFFFFFF));
}

int JsonDocument::MemberNames(std::vector<std::string>& names, std::string_view path) const {
    names.clear();
    const JsonValue* value = Find(path);
    if (value == nullptr || value->kind != JsonKind::Object) return 0;
    names.reserve(value->size);
    for (std::uint32_t i = 0; i < value->size; ++i) {
        JsonValue name;
        name.kind = JsonKind::String;
        name.text = value->members[i].name;
        name.size = value->members[i].nameSize;
        // AddMember stores no placeholder flag with a name, so the text itself is searched and the
        // flag set before AppendStoredText gets it.
        if (name.Text().find(kPlaceholder) != std::string_view::npos) name.flags = JsonValue::kHasPlaceholder;
        std::string text;
        AppendStoredText(text, name);
        names.push_back(std::move(text));
    }
    return static_cast<int>(names.size());
}

// Walks the tree depth first in document order with its own stack, so deep nesting does not use up
// the call stack. {"a":1,"b":[2,3],"c":4} gives 1, 2, 3, 4 when recursive and 1, 4 otherwise. The
// count returned is that of the split pieces, which can differ from the number of values visited.
int JsonDocument::AllValues(std::vector<std::string>& values, std::string_view path, bool recursive) const {
    values.clear();
    const JsonValue* value = Find(path);
    if (value == nullptr || !value->IsContainer()) return 0;
    std::string joined;
    bool first = true;
    struct Frame {
        const JsonValue* container;
        std::uint32_t next;
    };
    std::vector<Frame> stack{{value, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.container->size) {
            stack.pop_back();
            continue;
        }
        std::uint32_t index = frame.next++;
        const JsonValue& child = frame.container->kind == JsonKind::Object ? frame.container->members[index].value
                                                                           : frame.container->items[index];
        if (child.IsContainer()) {
            // push_back may move the frames, so `frame` must not be used after it; its position
            // was already advanced above.
            if (recursive) stack.push_back({&child, 0});
            continue;
        }
        if (child.IsNullish()) continue;
        // A flag is needed rather than a test for empty text, since the first value may itself be
        // empty and still needs a separator after it.
        if (!first) joined += kValueSeparator;
        first = false;
        AppendScriptText(joined, child);
    }
    SplitJoinedValues(joined, values);
    return static_cast<int>(values.size());
}

// The copy owns all its memory and outlives this document. Containers are written as JSON and read
// back, which rebuilds every child in the new arena; numbers, booleans and null hold no pointers
// and are copied as they are. Without a value the copy's root is undefined.
JsonDocument JsonDocument::Copy(const JsonValue* value) {
    JsonDocument copy;
    copy.root_ = JsonValue();
    if (value == nullptr || value->kind == JsonKind::Undefined) return copy;
    if (value->kind == JsonKind::String) {
        copy.root_ = *value;
        // The flags came over with the assignment above, so a text with placeholders is still
        // marked as such.
        copy.root_.text = copy.arena_.CopyText(value->Text());
    } else if (value->IsContainer()) {
        std::string json;
        AppendJsonText(json, *value);
        copy.arena_.Reserve(json.size() + json.size() / 2 + 64);
        if (!ReadJsonText(json, copy.arena_, copy.root_)) copy.root_ = JsonValue();
    } else {
        copy.root_ = *value;
    }
    return copy;
}

JsonDocument JsonDocument::GetObject(std::string_view path) const { return Copy(Find(path)); }

const JsonValue* JsonDocument::FindElement(std::int32_t index, std::string_view path) const {
    const JsonValue* value = Find(path);
    if (value == nullptr || value->IsNullish() || index < 0) return nullptr;
    JsonPathStep step;
    step.isIndex = true;
    step.index = static_cast<std::uint32_t>(index);
    return JsonStep(*value, step);
}

JsonDocument JsonDocument::GetElementObject(std::int32_t index, std::string_view path) const {
    return Copy(FindElement(index, path));
}

std::string JsonDocument::GetElementText(std::int32_t index, std::string_view path, bool asJson) const {
    std::string text;
    if (const JsonValue* value = FindElement(index, path)) {
        if (asJson) {
            AppendJsonText(text, *value);
        } else {
            AppendScriptText(text, *value);
        }
    }
    return text;
}

// Makes the same choice as Find, but returns a reader over the steps, so that Locate and Remove
// can stop at the last one. Since "da" counts as the root only if the full path already has a
// value, a new member is added by the path "x"; "da.x" then looks for an object "da" to put it in.
JsonPathReader JsonDocument::Route(std::string_view path, bool* asWritten) const {
    if (StartsWithRootName(path)) {
        std::string_view steps = path.substr(kRootName.size());
        const JsonValue* value = WalkJsonPath(root_, steps, false);
        if (value != nullptr && !value->IsNullish()) {
            if (asWritten != nullptr) *asWritten = true;
            return JsonPathReader(steps, false);
        }
    }
    if (asWritten != nullptr) *asWritten = false;
    return JsonPathReader(path, !path.empty() && path.front() != '[');
}

JsonValue* JsonDocument::Locate(std::string_view path) {
    JsonPathReader reader = Route(path);
    JsonValue* value = &root_;
    JsonPathStep step;
    while (reader.Next(step)) {
        if (value->IsNullish()) return nullptr;
        // Only the last step may create something, a member or padded array elements. Every
        // container before it must exist, otherwise the result is null.
        if (reader.AtEnd()) {
            JsonValue* slot = StepSlot(arena_, *value, step);
            return reader.Failed() ? nullptr : slot;
        }
        value = const_cast<JsonValue*>(JsonStep(*value, step));
        if (value == nullptr) return nullptr;
    }
    return reader.Failed() ? nullptr : value;
}

bool JsonDocument::Assign(std::string_view path, const JsonValue& value) {
    JsonValue* slot = Locate(path);
    if (slot == nullptr) return false;
    *slot = value;
    return true;
}

// With the guard on, each backslash is stored as the three-byte placeholder, so a backslash
// between two letters makes 5 bytes out of 3. The flag is set only when something was replaced; a
// text that holds U+2400 but no backslash stays unflagged.
JsonValue JsonDocument::TextValue(std::string_view text, bool guardBackslash) {
    JsonValue value;
    value.kind = JsonKind::String;
    if (!guardBackslash || text.find('\\') == std::string_view::npos) {
        value.text = arena_.CopyText(text);
        value.size = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), 0xFFFFFFFF));
        return value;
    }
    std::string stored;
    stored.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\\') {
            stored += kPlaceholder;
        } else {
            stored += c;
        }
    }
    value.flags = JsonValue::kHasPlaceholder;
    value.text = arena_.CopyText(stored);
    value.size = static_cast<std::uint32_t>(std::min<std::size_t>(stored.size(), 0xFFFFFFFF));
    return value;
}

bool JsonDocument::SetValue(std::string_view path, std::string_view value, bool asJson) {
    // A text of backslashes alone triples in TextValue; this bound keeps the stored size within 32
    // bits.
    if (value.size() >= 0xFFFFFFFF / 3) return false;
    if (!asJson) return Assign(path, TextValue(value, true));
    const JsonValue* target = Find(path);
    if (target != nullptr && target->kind == JsonKind::Object) {
        JsonValue source;
        // An empty text counts as {} here and leaves the object unchanged. `target` stays good
        // over the read, which adds to the arena but moves nothing in the tree.
        if (!ParseValue(value.empty() ? std::string_view("{}") : value, source, nullptr)) return false;
        if (source.kind == JsonKind::Object) {
            // {"a":1,"b":{"c":2}} set with {"b":{"d":3}} becomes {"a":1,"b":{"c":2,"d":3}}. A
            // source of another kind replaces the object instead.
            Merge(arena_, *const_cast<JsonValue*>(target), source);
            return true;
        }
        return Assign(path, source);
    }
    if (value.empty()) return Assign(path, JsonValue());
    JsonValue parsed;
    if (!ParseValue(value, parsed, nullptr)) return false;
    return Assign(path, parsed);
}

// Replaces whatever is there, objects too, where SetValue would merge. The text is read before the
// path is followed, because Locate may already add an empty slot: a text that cannot be read
// leaves the tree as it was.
bool JsonDocument::SetExpression(std::string_view path, std::string_view expression) {
    JsonValue parsed;
    if (!ParseValue(expression, parsed, nullptr)) return false;
    return Assign(path, parsed);
}

bool JsonDocument::SetNumber(std::string_view path, double number) {
    return Assign(path, JsonValue::MakeNumber(number));
}

// Raw values are JSON text; other values are stored as the text they are.
bool JsonDocument::ElementValue(std::string_view value, bool isRaw, JsonValue& out) {
    if (isRaw) return ParseValue(value, out, nullptr);
    if (value.size() >= 0xFFFFFFFF) return false;
    out = TextValue(value, false);
    return true;
}

bool JsonDocument::Append(std::string_view value, std::string_view path, bool isRaw, bool atFront) {
    JsonValue element;
    if (!ElementValue(value, isRaw, element)) return false;
    JsonValue* array = Locate(path);
    if (array == nullptr) return false;
    // Any other value at the path is lost: appending to a 5 gives an array with just the new
    // element. This also covers a member that Locate has just added.
    if (array->kind != JsonKind::Array) *array = EmptyArray();
    if (!Reserve(arena_, *array, array->items, array->size + 1)) return false;
    if (atFront) {
        std::memmove(static_cast<void*>(array->items + 1), array->items, array->size * sizeof(JsonValue));
        array->items[0] = element;
    } else {
        array->items[array->size] = element;
    }
    ++array->size;
    return true;
}

// The container must already exist, since Find creates nothing. In an array, an index past the end
// pads it with undefined; in an object, the index sets the member named by its digits.
bool JsonDocument::SetElement(std::int32_t index, std::string_view path, std::string_view value, bool isRaw) {
    JsonValue element;
    if (!ElementValue(value, isRaw, element)) return false;
    JsonValue* container = const_cast<JsonValue*>(Find(path));
    if (container == nullptr || index < 0) return false;
    JsonPathStep step;
    step.isIndex = true;
    step.index = static_cast<std::uint32_t>(index);
    JsonValue* slot = StepSlot(arena_, *container, step);
    if (slot == nullptr) return false;
    *slot = element;
    return true;
}

bool JsonDocument::RemoveElement(std::int32_t index, std::string_view path) {
    JsonValue* array = const_cast<JsonValue*>(Find(path));
    if (array == nullptr || array->kind != JsonKind::Array) return false;
    // A negative index counts from the end: -1 in an array of 3 is position 2, while -5 stops at 0
    // and removes the first element. An index past the end removes nothing and still returns true.
    long long position = index < 0 ? std::max<long long>(0, static_cast<long long>(array->size) + index) : index;
    if (position < array->size) {
        std::size_t at = static_cast<std::size_t>(position);
        std::memmove(static_cast<void*>(array->items + at), array->items + at + 1,
                     (array->size - at - 1) * sizeof(JsonValue));
        --array->size;
    }
    return true;
}

// True means that the path could be followed to its last container, not that something was
// removed.
bool JsonDocument::Remove(std::string_view path) {
    JsonPathReader reader = Route(path);
    JsonValue* parent = &root_;
    JsonPathStep step;
    if (!reader.Next(step)) return false;  // the root itself cannot be deleted
    // Ends with `parent` at the container and `step` at the last step, not yet taken, because the
    // removal needs the container and not the value.
    for (;;) {
        if (parent->IsNullish()) return false;
        if (reader.AtEnd()) break;
        parent = const_cast<JsonValue*>(JsonStep(*parent, step));
        if (parent == nullptr || !reader.Next(step)) return false;
    }
    if (parent->kind == JsonKind::Object) {
        char digits[16];
        const JsonMember* member = FindJsonMember(*parent, step.isIndex ? IndexName(step.index, digits) : step.name);
        if (member != nullptr) {
            std::size_t at = static_cast<std::size_t>(member - parent->members);
            // Later members move down one place, which keeps their order, so pointers to them no
            // longer match.
            std::memmove(static_cast<void*>(parent->members + at), parent->members + at + 1,
                         (parent->size - at - 1) * sizeof(JsonMember));
            --parent->size;
        }
    } else if (parent->kind == JsonKind::Array) {
        std::uint32_t index = step.index;
        if ((step.isIndex || ReadArrayIndex(step.name, index)) && index < parent->size) {
            parent->items[index] = JsonValue();  // a hole: the length stays
        }
    }
    return true;
}

}  // namespace corvanta
