#pragma once
// A handle to one node of a NativeJsonDocument tree. It owns nothing: it stays valid while
// the node is in the tree, and the document's ReleaseTree, a re-parse, or the removal or
// replacement of the node (or of one of its ancestors) leaves it dangling.
//
// Paths are relative to the handle's node: names joined by ".", and "[n]" subscripts
// ("products[3].productTitle"). "[n]" on an object takes its n-th member in insertion
// order; "[]" finds nothing when reading and appends when writing; a backslash before
// ".", "[", "]" or "\" takes that character into a name; empty names are skipped; the
// empty path is the node itself. Reads of a missing path give the empty value (empty
// text, 0, false, kJsonMissing, an invalid handle); writes create what the path lacks.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/JsonNode.h"

namespace corvanta {

struct NativeJsonTree;

class NativeJsonNode {
public:
    NativeJsonNode() = default;

    // False for a handle that refers to nothing (a failed navigation, or a document
    // without a root).
    bool IsValid() const { return Node() != nullptr; }

    // Printing and plain text of values.
    std::string NodeJson(std::string_view path, bool pretty = false, bool escape = true,
                         std::size_t initialBufferSize = 1024) const;
    std::string NodeValueText(std::string_view path) const;
    // Members of an object or elements of an array; 0 for anything else.
    int NodeCount(std::string_view path) const;

    // Typed reads. Numbers convert into each other, and numeric strings convert too.
    int NodeType(std::string_view path) const;
    bool NodeBool(std::string_view path) const;
    std::int32_t NodeInt(std::string_view path) const;
    std::int64_t NodeInt64(std::string_view path) const;
    double NodeDouble(std::string_view path) const;
    std::string NodeKey(std::string_view path) const;
    // The literal of a number or boolean ("1.50" stays "1.50"); empty for other types.
    std::string NodeTextForm(std::string_view path) const;
    bool Exists(std::string_view path) const;

    // Navigation.
    NativeJsonNode Find(std::string_view path) const;
    NativeJsonNode Parent(std::string_view path = {}) const;
    NativeJsonNode Member(std::string_view path, std::string_view name) const;
    // Element of an array or member of an object by position, from 0.
    NativeJsonNode Element(std::string_view path, std::size_t index) const;

    // Enumeration, in insertion order (members) or position order (elements).
    std::vector<std::string> MemberNames(std::string_view path) const;
    std::vector<NativeJsonNode> Children(std::string_view path) const;

    // Writes: the node at the path, created on the way, takes the value. False, with
    // nothing changed, when the path is malformed or would pad an array with more than
    // 65536 nulls; a non-finite double is refused.
    bool SetNull(std::string_view path);
    bool SetBool(std::string_view path, bool value);
    bool SetDouble(std::string_view path, double value);
    bool SetInt(std::string_view path, std::int64_t value);
    bool SetString(std::string_view path, std::string_view value);
    bool SetEmptyObject(std::string_view path);
    bool SetEmptyArray(std::string_view path);
    // The node at the path becomes a copy of `source` (any handle or document; copying a
    // node into its own subtree is fine, the copy is taken first).
    bool SetCopy(std::string_view path, const NativeJsonNode& source);

    // Structure edits. The value is copied in; the node at `path` becomes an object or an
    // array first when it is not one.
    bool AddMember(std::string_view path, std::string_view name, const NativeJsonNode& value);
    bool AppendElement(std::string_view path, const NativeJsonNode& value);
    // Inserts before `index`; an index at or past the end appends.
    bool InsertElement(std::string_view path, std::size_t index, const NativeJsonNode& value);
    bool ReplaceElement(std::string_view path, std::size_t index, const NativeJsonNode& value);
    // Removals and Clear change nothing that is missing or of another type, and say so.
    bool RemoveMember(std::string_view path, std::string_view name);
    bool RemoveElement(std::string_view path, std::size_t index);
    // Empties an object or array; any other node becomes null.
    bool Clear(std::string_view path);
    // Adds or replaces every member of the object `source` / appends every element of the
    // array `source`.
    bool MergeMembers(std::string_view path, const NativeJsonNode& source);
    bool MergeElements(std::string_view path, const NativeJsonNode& source);

    // Member order. The built-in orders compare keys byte-wise on unsigned bytes; `less`
    // gets the two member handles. Sorting is stable.
    bool SortMembers(std::string_view path, bool descending = false);
    bool SortMembersBy(std::string_view path,
                       const std::function<bool(const NativeJsonNode&, const NativeJsonNode&)>& less);

    // Parses `text` into the node at the path (created on the way), with the same options
    // and error codes as NativeJsonDocument::ParseText. On failure the node is null.
    bool ParseInto(std::string_view path, std::string_view text, int options = 1, int* errorCode = nullptr,
                   std::size_t* errorPosition = nullptr);

    // A new node of the given type that belongs to no parent, kept by this node's document
    // until its tree is released. Fill it through the handle, then add it with AddMember,
    // AppendElement or SetCopy.
    NativeJsonNode CreateNode(int type);

    // The underlying node, for code inside the reader.
    JsonNode* Node() const;

protected:
    NativeJsonNode(NativeJsonTree* tree, JsonNode* node) : tree_(tree), node_(node) {}

    NativeJsonTree* tree_ = nullptr;
    // Null in a document's own handle: it then stands for the tree's current root.
    JsonNode* node_ = nullptr;

private:
    JsonNode* WriteTarget(std::string_view path);
    // The node at the path, created on the way, reset to `type` with `text` as its
    // characters or text form; null when the path is refused. Throws std::bad_alloc.
    JsonNode* WriteValue(std::string_view path, int type, std::string_view text);
    // Copies `source`, walks the path for writing, turns the node there into a container of
    // `containerType` (unless negative) and hands both to `attach`.
    template <typename Attach>
    bool EditWithCopy(std::string_view path, const NativeJsonNode& source, int containerType, Attach attach);
    NativeJsonNode Wrap(JsonNode* node) const { return node ? NativeJsonNode(tree_, node) : NativeJsonNode(); }
};

}  // namespace corvanta
