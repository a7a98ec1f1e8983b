/*
 * Gives a document its tree and the ways to fill, replace and drop it. owned_ holds the tree, and
 * tree_, which the inherited reads and writes use, mirrors it, so code that may change owned_ sets
 * tree_ again. A parse wipes the old tree first, which leaves earlier handles dangling, and then
 * builds under a fresh root.
 */
#include "json/NativeJsonDocument.h"

#include <new>
#include <utility>

#include "json/NativeJsonParser.h"
#include "json/NativeJsonTree.h"

namespace corvanta {

NativeJsonDocument::NativeJsonDocument() : owned_(std::make_unique<NativeJsonTree>()) { tree_ = owned_.get(); }

NativeJsonDocument::~NativeJsonDocument() = default;

// The tree stays at its heap address, so handles taken from `other` go on working under the new
// owner.
NativeJsonDocument::NativeJsonDocument(NativeJsonDocument&& other) noexcept : owned_(std::move(other.owned_)) {
    tree_ = owned_.get();
    other.tree_ = nullptr;
}

NativeJsonDocument& NativeJsonDocument::operator=(NativeJsonDocument&& other) noexcept {
    if (this != &other) {
        owned_ = std::move(other.owned_);
        tree_ = owned_.get();
        other.tree_ = nullptr;
    }
    return *this;
}

namespace {

// Parses with `parse`, which fills the fresh root of `tree`; out of memory leaves an empty
// root, or none when even that cannot be made.
template <typename Parse>
bool ParseIntoFreshRoot(std::unique_ptr<NativeJsonTree>& owned, int* errorCode, std::size_t* errorPosition,
                        Parse parse) {
    // Starts as out of memory, so that a bad_alloc before the parser returns reports that code,
    // with position 0.
    NativeJsonParseResult result{kNativeJsonOutOfMemory, 0};
    try {
        if (!owned) owned = std::make_unique<NativeJsonTree>();
        // Cleared before Reset frees the memory it points into.
        owned->root = nullptr;
        owned->arena.Reset();
        owned->root = owned->arena.NewNode(kJsonNull);
        owned->root->isRoot = true;
        result = parse(*owned);
    } catch (const std::bad_alloc&) {
        if (owned) {
            owned->root = nullptr;
            owned->source = std::string();
            owned->arena.Release();
            try {
                owned->root = owned->arena.NewNode(kJsonNull);
                owned->root->isRoot = true;
            } catch (const std::bad_alloc&) {
            }
        }
    }
    if (errorCode) *errorCode = result.code;
    if (errorPosition) *errorPosition = result.position;
    return result.code == 0;
}

}  // namespace

bool NativeJsonDocument::ParseText(std::string_view text, int options, int* errorCode, std::size_t* errorPosition) {
    const bool parsed = ParseIntoFreshRoot(owned_, errorCode, errorPosition, [&](NativeJsonTree& tree) {
        return ParseNativeJson(tree.arena, tree.root, text, options);
    });
    tree_ = owned_.get();
    if (owned_) owned_->source = std::string();  // nothing points into it any more
    return parsed;
}

bool NativeJsonDocument::ParseTextInPlace(std::string&& text, int options, int* errorCode, std::size_t* errorPosition) {
    const bool parsed = ParseIntoFreshRoot(owned_, errorCode, errorPosition, [&](NativeJsonTree& tree) {
        // The text has to move in before data() is taken: a short string keeps its characters
        // inside the string object, so they change address with the move. The tree then holds the
        // buffer for as long as nodes may point into it.
        tree.source = std::move(text);
        return ParseNativeJsonInPlace(tree.arena, tree.root, tree.source.data(), tree.source.size(), options);
    });
    tree_ = owned_.get();
    return parsed;
}

bool NativeJsonDocument::ParseUtf8Text(std::string_view text, int options, int* errorCode, std::size_t* errorPosition) {
    return ParseText(text, options, errorCode, errorPosition);
}

void NativeJsonDocument::ReleaseTree() {
    if (!owned_) return;
    owned_->root = nullptr;
    owned_->source = std::string();
    owned_->arena.Release();
}

bool NativeJsonDocument::Reparse(std::string_view text, int options, int* errorCode, std::size_t* errorPosition) {
    // `text` must not point into this document's own tree, which is gone before the parse. An
    // empty text counts as success and leaves no root.
    ReleaseTree();
    if (!text.empty()) return ParseText(text, options, errorCode, errorPosition);
    if (errorCode) *errorCode = 0;
    if (errorPosition) *errorPosition = 0;
    return true;
}

bool NativeJsonDocument::HasRoot() const { return owned_ && owned_->root; }

NativeJsonNode NativeJsonDocument::Root() const { return Find({}); }

// Creates the root when the tree has none; false when `source` refers to nothing.
bool NativeJsonDocument::SetRoot(const NativeJsonNode& source) { return SetCopy({}, source); }

}  // namespace corvanta
