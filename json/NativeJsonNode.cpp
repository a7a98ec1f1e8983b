/*
 * Reads and edits a JSON tree through paths that start at the handle's node. A read resolves the
 * path without changing anything and converts what it finds, or gives the empty value. A write
 * first checks the whole path, then walks it again, creating what is missing, and fills the node
 * it ends at. Edits that take another node as their value copy it into this tree's arena before
 * they change anything, so the source may lie in the same tree. Running out of memory is reported
 * as a failed call.
 */
#include "json/NativeJsonNode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "json/NativeJsonParser.h"
#include "json/NativeJsonPath.h"
#include "json/NativeJsonPrinter.h"
#include "json/NativeJsonTree.h"

namespace corvanta {

namespace {

using namespace native_json;

// A write may pad an array with at most this many nulls, so that one stray index in a path
// cannot claim gigabytes.
constexpr std::size_t kMaxPadding = std::size_t{1} << 16;

// A path that is one plain member name: by far the most common read.
bool IsPlainName(std::string_view path) {
    for (char c : path)
        if (c == '.' || c == '[' || c == ']' || c == '\\') return false;
    return true;
}

const JsonNode* Resolve(const JsonNode* node, std::string_view path) {
    if (path.empty()) return node;
    if (node && IsPlainName(path)) return FindMember(node, path);
    NativeJsonPathReader reader(path);
    NativeJsonPathStep step;
    while (node && reader.Next(step)) {
        switch (step.kind) {
            case NativeJsonPathStep::kName:
                node = FindMember(node, step.name);
                break;
            case NativeJsonPathStep::kIndex:
                node = ChildAt(node, step.index);
                break;
            case NativeJsonPathStep::kAppend:
                node = nullptr;
                break;
        }
    }
    // A path can turn out malformed after steps that did resolve; the node reached so far must not
    // pass for a result.
    return reader.Malformed() ? nullptr : node;
}

bool IsContainer(const JsonNode* node) { return node->type == kJsonArray || node->type == kJsonObject; }

std::string_view SkipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    return text.substr(i);
}

double DoubleFromText(std::string_view text) {
    text = SkipBlanks(text);
    // from_chars takes a minus sign but no plus, so the plus is dropped here. "+-5" keeps it and
    // therefore reads as 0, not as -5.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars leaves `value` unchanged when the number does not fit, so the sign of the
    // exponent decides: "1e-400" gives 0 and "-1e400" gives minus infinity.
    if (error == std::errc::result_out_of_range) {
        std::size_t e = text.find_first_of("eE");
        bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        bool negative = !text.empty() && text[0] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return negative ? -value : value;
    }
    return error == std::errc() ? value : 0.0;
}

// Leading blanks, an optional sign, then the digits up to the first other character; no
// digits give 0, and a value beyond 64 bits is clamped.
std::int64_t WholeNumberFromText(std::string_view text) {
    text = SkipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::uint64_t magnitude = 0;
    constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(INT64_MAX) + 1;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        if (magnitude > kLimit) {
            magnitude = kLimit;
            break;
        }
    }
    // The limit, 2^63, has no positive std::int64_t to negate, so INT64_MIN is returned directly.
    // "-9223372036854775808" thus reads exactly, while the same digits without the sign give
    // INT64_MAX.
    if (negative) return magnitude == kLimit ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    return magnitude >= kLimit ? INT64_MAX : static_cast<std::int64_t>(magnitude);
}

double NumberOf(const JsonNode* node) {
    switch (node->type) {
        case kJsonDouble:
            return node->hasNumber ? node->number : DoubleFromText(node->Text());
        case kJsonInteger:
            return static_cast<double>(node->integer);
        case kJsonBoolean:
            return node->truth ? 1.0 : 0.0;
        case kJsonString:
            return DoubleFromText(node->Text());
        default:
            return 0.0;
    }
}

std::int64_t TruncateDouble(double value) {
    if (std::isnan(value)) return 0;
    // Casting a double outside the range of std::int64_t is undefined, so the ends are clamped
    // first. 9223372036854775807.0 is rounded to 2^63, the first value that does not fit, which is
    // why the test is >=. Inside the range the fraction is cut: -2.9 gives -2.
    if (value >= 9223372036854775807.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

std::int64_t IntegerOf(const JsonNode* node) {
    switch (node->type) {
        case kJsonInteger:
            return node->integer;
        case kJsonBoolean:
            return node->truth ? 1 : 0;
        case kJsonString:
            // Reads digits but no exponent: the string "1e3" gives 1 here and 1000 from NumberOf.
            return WholeNumberFromText(node->Text());
        case kJsonDouble:
            return TruncateDouble(NumberOf(node));
        default:
            return 0;
    }
}

// Whether a write along the path can succeed, checked before anything changes so that a
// refused write leaves the tree as it was. `node` becomes null where the walk would create.
bool WritePathAcceptable(const JsonNode* node, std::string_view path) {
    // Repeats the choices of ResolveForWrite without creating anything, so the two have to change
    // together. Once `node` is null, the next step would run on a new node, and an index there is
    // measured from a count of 0.
    NativeJsonPathReader reader(path);
    NativeJsonPathStep step;
    while (reader.Next(step)) {
        if (step.kind == NativeJsonPathStep::kName) {
            node = node ? FindMember(node, step.name) : nullptr;
        } else if (step.kind == NativeJsonPathStep::kAppend) {
            node = nullptr;
        } else if (node && node->type == kJsonObject && step.index < node->count) {
            node = node->items[step.index];
        } else {
            // An object whose members do not reach the index counts as 0 long, because the write
            // will turn it into an empty array.
            std::size_t count = node && node->type == kJsonArray ? node->count : 0;
            // The first test keeps the subtraction from wrapping. With 3 elements, index 65538
            // passes (65538 - 3 = 65535) and index 65539 is refused (65536).
            if (step.index >= count && step.index - count >= kMaxPadding) return false;
            node = step.index < count ? node->items[step.index] : nullptr;
        }
    }
    return !reader.Malformed();
}

// The write-side walk: creates what is missing, turning nodes into objects or arrays where
// a step needs one.
JsonNode* ResolveForWrite(NativeJsonArena& arena, JsonNode* node, std::string_view path) {
    // The walk below may reset nodes and drop their contents, so a bad path has to be turned away
    // before the first step.
    if (!WritePathAcceptable(node, path)) return nullptr;
    NativeJsonPathReader reader(path);
    NativeJsonPathStep step;
    while (reader.Next(step)) {
        if (step.kind == NativeJsonPathStep::kName) {
            // A value in the way is lost: writing "price.amount" where price is 5 makes price an
            // object with the single member amount.
            if (node->type != kJsonObject) ResetNode(node, kJsonObject);
            JsonNode* member = FindMember(node, step.name);
            if (!member) {
                member = arena.NewNode(kJsonNull);
                // The key has to be on the node before PutMember, which is given no separate name.
                member->key = arena.CopyText(step.name);
                member->keySize = step.name.size();
                member = PutMember(arena, node, member);
            }
            node = member;
            continue;
        }
        // An index within an object's members addresses that member, as reading does.
        if (step.kind == NativeJsonPathStep::kIndex && node->type == kJsonObject && step.index < node->count) {
            node = node->items[step.index];
            continue;
        }
        // An object gets here when the index lies past its members, and it loses them: "[1]" on
        // {"id":7} leaves an array of two nulls, the second of which the walk goes on with.
        if (node->type != kJsonArray) ResetNode(node, kJsonArray);
        // An append asks for the position just past the end, so the loop adds one element. For an
        // array of 2, index 4 adds three nulls, at 2, 3 and 4.
        std::size_t index = step.kind == NativeJsonPathStep::kAppend ? node->count : step.index;
        while (node->count <= index) InsertElement(arena, node, node->count, arena.NewNode(kJsonNull));
        node = node->items[index];
    }
    return reader.Malformed() ? nullptr : node;
}

// Gives up to 13 significant digits, which hides binary rounding: 0.1 + 0.2 becomes "0.3". The
// longest result, with sign, point and exponent, fits in 32 characters, so the error code is not
// looked at.
std::string FormatDouble(double value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
    return std::string(buffer, result.ptr);
}

std::string FormatInteger(std::int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

JsonNode* NativeJsonNode::Node() const {
    // A document's own handle has no node, so it looks up the root at the time of the call and
    // follows it through re-parses; a handle with a node stays with that node.
    if (node_) return node_;
    return tree_ ? tree_->root : nullptr;
}

// May throw std::bad_alloc, so it has to run inside Guarded or a try block. Null means that there
// is no tree or that the path was refused. A document without a root gets a null one first, which
// the walk can turn into the type it needs.
JsonNode* NativeJsonNode::WriteTarget(std::string_view path) {
    if (!tree_) return nullptr;
    JsonNode* start = node_;
    if (!start) {
        if (!tree_->root) {
            tree_->root = tree_->arena.NewNode(kJsonNull);
            tree_->root->isRoot = true;
        }
        start = tree_->root;
    }
    return ResolveForWrite(tree_->arena, start, path);
}

// Every write goes through here: bad_alloc must not escape to a caller that only reads
// results as texts.
template <typename Edit>
static bool Guarded(Edit edit) {
    try {
        return edit();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::string NativeJsonNode::NodeJson(std::string_view path, bool pretty, bool escape,
                                     std::size_t initialBufferSize) const {
    const JsonNode* node = Resolve(Node(), path);
    if (!node) return {};
    // The starting size is a hint; a text too large for memory reads as missing.
    constexpr std::size_t kLargestHint = std::size_t{16} << 20;
    // Building the text can throw length_error when it passes the maximum size of a std::string,
    // and bad_alloc when memory runs out; both end as an empty text.
    try {
        return PrintNativeJson(node, pretty, escape, std::min(initialBufferSize, kLargestHint));
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::length_error&) {
        return {};
    }
}

std::string NativeJsonNode::NodeValueText(std::string_view path) const {
    const JsonNode* node = Resolve(Node(), path);
    if (!node || node->type == kJsonNull || IsContainer(node)) return {};
    if (node->type == kJsonBoolean && !node->textSize) return node->truth ? "true" : "false";
    return std::string(node->Text());
}

int NativeJsonNode::NodeCount(std::string_view path) const {
    const JsonNode* node = Resolve(Node(), path);
    if (!node || !IsContainer(node)) return 0;
    return node->count > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(node->count);
}

int NativeJsonNode::NodeType(std::string_view path) const {
    const JsonNode* node = Resolve(Node(), path);
    return node ? node->type : kJsonMissing;
}

bool NativeJsonNode::NodeBool(std::string_view path) const {
    const JsonNode* node = Resolve(Node(), path);
    if (!node) return false;
    switch (node->type) {
        case kJsonBoolean:
            return node->truth;
        case kJsonString:
            // "true" has to match exactly; other strings count by their number, so "1" and "0.5"
            // are true, while "0", "TRUE" and "yes" are false.
            return node->Text() == "true" || NumberOf(node) != 0.0;
        case kJsonInteger:
            return node->integer != 0;
        case kJsonDouble:
            return NumberOf(node) != 0.0;
        default:
            return false;
    }
}

std::int32_t NativeJsonNode::NodeInt(std::string_view path) const {
    std::int64_t value = NodeInt64(path);
    // Clamps instead of cutting off the high bits: 3000000000 reads as 2147483647, not as a
    // negative number.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

std::int64_t NativeJsonNode::NodeInt64(std::string_view path) const {
    const JsonNode* node = Resolve(Node(), path);
    return node ? IntegerOf(node) : 0;
}

double NativeJsonNode::NodeDouble(std::string_view path) const {
    const JsonNode* node = Resolve(Node(), path);
    return node ? NumberOf(node) : 0.0;
}

std::string NativeJsonNode::NodeKey(std::string_view path) const {
    const JsonNode* node = Resolve(Node(), path);
    return node ? std::string(node->Key()) : std::string();
}

std::string NativeJsonNode::NodeTextForm(std::string_view path) const {
    const JsonNode* node = Resolve(Node(), path);
    // A string gives nothing even when it looks like a number, which lets a caller tell 5 from
    // "5".
    if (!node || (node->type != kJsonDouble && node->type != kJsonInteger && node->type != kJsonBoolean)) return {};
    return NodeValueText(path);
}

bool NativeJsonNode::Exists(std::string_view path) const { return Resolve(Node(), path) != nullptr; }

NativeJsonNode NativeJsonNode::Find(std::string_view path) const {
    return Wrap(const_cast<JsonNode*>(Resolve(Node(), path)));
}

NativeJsonNode NativeJsonNode::Parent(std::string_view path) const {
    const JsonNode* node = Resolve(Node(), path);
    return Wrap(node ? node->parent : nullptr);
}

NativeJsonNode NativeJsonNode::Member(std::string_view path, std::string_view name) const {
    const JsonNode* node = Resolve(Node(), path);
    // `name` is matched as it stands, not read as a path, so a key with dots or brackets needs no
    // backslashes.
    return Wrap(node ? FindMember(node, name) : nullptr);
}

NativeJsonNode NativeJsonNode::Element(std::string_view path, std::size_t index) const {
    const JsonNode* node = Resolve(Node(), path);
    return Wrap(node ? ChildAt(node, index) : nullptr);
}

std::vector<std::string> NativeJsonNode::MemberNames(std::string_view path) const {
    std::vector<std::string> names;
    const JsonNode* node = Resolve(Node(), path);
    if (node && node->type == kJsonObject)
        for (std::size_t i = 0; i < node->count; ++i) names.emplace_back(node->items[i]->Key());
    return names;
}

std::vector<NativeJsonNode> NativeJsonNode::Children(std::string_view path) const {
    std::vector<NativeJsonNode> children;
    const JsonNode* node = Resolve(Node(), path);
    if (node && IsContainer(node))
        for (std::size_t i = 0; i < node->count; ++i) children.push_back(Wrap(node->items[i]));
    return children;
}

// Sets the type and the text form; SetBool, SetDouble and SetInt fill in the typed value
// afterwards, because the node is reset in here. Text and value have to agree, since NodeValueText
// returns the one and the typed reads use the other.
JsonNode* NativeJsonNode::WriteValue(std::string_view path, int type, std::string_view text) {
    JsonNode* node = WriteTarget(path);
    if (!node) return nullptr;
    ResetNode(node, type);
    node->text = tree_->arena.CopyText(text);
    node->textSize = text.size();
    return node;
}

bool NativeJsonNode::SetNull(std::string_view path) {
    return Guarded([&] { return WriteValue(path, kJsonNull, {}) != nullptr; });
}

bool NativeJsonNode::SetBool(std::string_view path, bool value) {
    return Guarded([&] {
        JsonNode* node = WriteValue(path, kJsonBoolean, value ? "true" : "false");
        if (node) node->truth = value;
        return node != nullptr;
    });
}

bool NativeJsonNode::SetDouble(std::string_view path, double value) {
    if (!std::isfinite(value)) return false;  // JSON has no text for it
    return Guarded([&] {
        JsonNode* node = WriteValue(path, kJsonDouble, FormatDouble(value));
        if (node) {
            // The exact value is kept beside the shorter text: after storing 1.0 / 3, NodeDouble
            // gives the full double, while the text is 0.3333333333333.
            node->number = value;
            node->hasNumber = true;
        }
        return node != nullptr;
    });
}

bool NativeJsonNode::SetInt(std::string_view path, std::int64_t value) {
    return Guarded([&] {
        JsonNode* node = WriteValue(path, kJsonInteger, FormatInteger(value));
        if (node) node->integer = value;
        return node != nullptr;
    });
}

bool NativeJsonNode::SetString(std::string_view path, std::string_view value) {
    return Guarded([&] { return WriteValue(path, kJsonString, value) != nullptr; });
}

bool NativeJsonNode::SetEmptyObject(std::string_view path) {
    return Guarded([&] { return WriteValue(path, kJsonObject, {}) != nullptr; });
}

bool NativeJsonNode::SetEmptyArray(std::string_view path) {
    return Guarded([&] { return WriteValue(path, kJsonArray, {}) != nullptr; });
}

// The source may belong to another document: the copy is made in this tree's arena and does not
// need the source afterwards. When the path is refused, the copy stays unused in the arena.
template <typename Attach>
bool NativeJsonNode::EditWithCopy(std::string_view path, const NativeJsonNode& source, int containerType,
                                  Attach attach) {
    return Guarded([&] {
        const JsonNode* from = source.Node();
        if (!from || !tree_) return false;
        JsonNode* copy = DeepCopy(tree_->arena, from);  // before the walk can change the source
        JsonNode* node = WriteTarget(path);
        if (!node) return false;
        // A node that already is such a container keeps its contents. SetCopy passes -1, which
        // leaves the type alone because the value is replaced anyway.
        if (containerType >= 0 && node->type != containerType) ResetNode(node, containerType);
        attach(node, copy);
        return true;
    });
}

bool NativeJsonNode::SetCopy(std::string_view path, const NativeJsonNode& source) {
    return EditWithCopy(path, source, -1, [](JsonNode* node, JsonNode* copy) { MoveValue(node, copy); });
}

bool NativeJsonNode::AddMember(std::string_view path, std::string_view name, const NativeJsonNode& value) {
    return EditWithCopy(path, value, kJsonObject, [&](JsonNode* node, JsonNode* copy) {
        // Overwrites the key the source may have had in its own object. The name is taken
        // literally, so "x.y" makes one member, not two levels.
        copy->key = tree_->arena.CopyText(name);
        copy->keySize = name.size();
        PutMember(tree_->arena, node, copy);
    });
}

bool NativeJsonNode::InsertElement(std::string_view path, std::size_t index, const NativeJsonNode& value) {
    return EditWithCopy(path, value, kJsonArray, [&](JsonNode* node, JsonNode* copy) {
        // The qualifier is needed: inside the class the plain name finds the member function, not
        // the tree function. min turns an index past the end into an append, which AppendElement
        // relies on.
        native_json::InsertElement(tree_->arena, node, std::min(index, node->count), copy);
    });
}

bool NativeJsonNode::AppendElement(std::string_view path, const NativeJsonNode& value) {
    return InsertElement(path, std::numeric_limits<std::size_t>::max(), value);
}

bool NativeJsonNode::ReplaceElement(std::string_view path, std::size_t index, const NativeJsonNode& value) {
    return Guarded([&] {
        const JsonNode* from = value.Node();
        // Resolve is used, not WriteTarget, so a missing path is refused instead of created.
        JsonNode* node = const_cast<JsonNode*>(Resolve(Node(), path));
        if (!from || !node || node->type != kJsonArray || index >= node->count) return false;
        // The copy is complete before MoveValue starts, so the source may be the element itself or
        // the array around it.
        MoveValue(node->items[index], DeepCopy(tree_->arena, from));
        return true;
    });
}

bool NativeJsonNode::RemoveMember(std::string_view path, std::string_view name) {
    JsonNode* node = const_cast<JsonNode*>(Resolve(Node(), path));
    JsonNode* member = node ? FindMember(node, name) : nullptr;
    if (!member) return false;
    RemoveChild(node, IndexOfChild(node, member));
    return true;
}

bool NativeJsonNode::RemoveElement(std::string_view path, std::size_t index) {
    JsonNode* node = const_cast<JsonNode*>(Resolve(Node(), path));
    // Objects are refused although "[n]" paths can address their members; those are removed by
    // name.
    if (!node || node->type != kJsonArray || index >= node->count) return false;
    RemoveChild(node, index);
    return true;
}

bool NativeJsonNode::Clear(std::string_view path) {
    JsonNode* node = const_cast<JsonNode*>(Resolve(Node(), path));
    if (!node) return false;
    ResetNode(node, IsContainer(node) ? node->type : kJsonNull);
    return true;
}

bool NativeJsonNode::MergeMembers(std::string_view path, const NativeJsonNode& source) {
    // Checked before the walk, so a source of the wrong type neither creates the path nor resets
    // the node there.
    if (source.NodeType("") != kJsonObject) return false;
    return EditWithCopy(path, source, kJsonObject, [&](JsonNode* node, JsonNode* copy) {
        // The copied members themselves are handed over, without a second copy. {"id":1,"qty":2}
        // merged with {"qty":3,"tax":4} ends with id 1, qty 3 and tax 4.
        for (std::size_t i = 0; i < copy->count; ++i) PutMember(tree_->arena, node, copy->items[i]);
    });
}

bool NativeJsonNode::MergeElements(std::string_view path, const NativeJsonNode& source) {
    if (source.NodeType("") != kJsonArray) return false;
    // Looping over the copy keeps a merge of an array into itself finite: [1,2] becomes [1,2,1,2],
    // while a loop over the growing array would not reach its end.
    return EditWithCopy(path, source, kJsonArray, [&](JsonNode* node, JsonNode* copy) {
        for (std::size_t i = 0; i < copy->count; ++i)
            native_json::InsertElement(tree_->arena, node, node->count, copy->items[i]);
    });
}

bool NativeJsonNode::SortMembers(std::string_view path, bool descending) {
    return SortMembersBy(path, [descending](const NativeJsonNode& a, const NativeJsonNode& b) {
        std::string_view left = a.Node()->Key(), right = b.Node()->Key();
        // Descending swaps the operands instead of negating the test: a negated test would be true
        // for equal keys, which std::stable_sort does not allow.
        return descending ? right < left : left < right;
    });
}

bool NativeJsonNode::SortMembersBy(std::string_view path,
                                   const std::function<bool(const NativeJsonNode&, const NativeJsonNode&)>& less) {
    JsonNode* node = const_cast<JsonNode*>(Resolve(Node(), path));
    // An empty `less` would throw when called, so it is refused. A given one has to be a strict
    // ordering and must not add or remove members, since the sort works directly on the node's
    // item list.
    if (!node || node->type != kJsonObject || !less) return false;
    // The hash chains do not depend on the member order, so only the ordered list moves.
    std::stable_sort(node->items, node->items + node->count,
                     [&](JsonNode* a, JsonNode* b) { return less(Wrap(a), Wrap(b)); });
    return true;
}

bool NativeJsonNode::ParseInto(std::string_view path, std::string_view text, int options, int* errorCode,
                               std::size_t* errorPosition) {
    NativeJsonParseResult result{kNativeJsonOutOfMemory, 0};
    JsonNode* node = nullptr;
    try {
        // Unlike ParseText, this adds to the document's arena without a reset, so nodes outside
        // the target stay valid and the memory of the old value stays taken.
        node = WriteTarget(path);
        if (node)
            result = ParseNativeJson(tree_->arena, node, text, options);
        else
            result.code = kNativeJsonNoText;
    } catch (const std::bad_alloc&) {
        // `node` is still null when WriteTarget itself threw. Otherwise the parse stopped half
        // way, and the reset drops the partial value.
        if (node) ResetNode(node, kJsonNull);
        result.code = kNativeJsonOutOfMemory;
    }
    if (errorCode) *errorCode = result.code;
    if (errorPosition) *errorPosition = result.position;
    return result.code == 0;
}

NativeJsonNode NativeJsonNode::CreateNode(int type) {
    if (!tree_ || type < kJsonNull || type > kJsonObject) return {};
    try {
        // The node hangs on no parent, so printing the tree does not show it. Adding it makes a
        // copy, so later changes through this handle do not reach the one in the tree.
        JsonNode* node = tree_->arena.NewNode(type);
        // Numbers and booleans always carry a text form.
        std::string_view text = type == kJsonBoolean                            ? "false"
                                : (type == kJsonInteger || type == kJsonDouble) ? "0"
                                                                                : "";
        // NewNode zero-fills, so "false" and "0" agree with the truth and integer already in the
        // node.
        node->text = tree_->arena.CopyText(text);
        node->textSize = text.size();
        node->hasNumber = type == kJsonDouble;  // its value is 0
        return Wrap(node);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace corvanta
