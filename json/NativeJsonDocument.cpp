#include "json/NativeJsonDocument.h"

#include <new>
#include <utility>

#include "json/NativeJsonParser.h"
#include "json/NativeJsonTree.h"

namespace corvanta {

NativeJsonDocument::NativeJsonDocument() : owned_(std::make_unique<NativeJsonTree>()) { tree_ = owned_.get(); }

NativeJsonDocument::~NativeJsonDocument() = default;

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

bool NativeJsonDocument::ParseText(std::string_view text, int options, int* errorCode, std::size_t* errorPosition) {
    NativeJsonParseResult result{-3, 0};
    try {
        if (!owned_) {
            owned_ = std::make_unique<NativeJsonTree>();
            tree_ = owned_.get();
        }
        owned_->root = nullptr;
        owned_->arena.Reset();
        owned_->root = owned_->arena.NewNode(kJsonNull);
        owned_->root->isRoot = true;
        result = ParseNativeJson(owned_->arena, owned_->root, text, options);
    } catch (const std::bad_alloc&) {
        // Start over with nothing but an empty root; if even that fails there is no root.
        if (owned_) {
            owned_->root = nullptr;
            owned_->arena.Release();
            try {
                owned_->root = owned_->arena.NewNode(kJsonNull);
                owned_->root->isRoot = true;
            } catch (const std::bad_alloc&) {
            }
        }
    }
    if (errorCode) *errorCode = result.code;
    if (errorPosition) *errorPosition = result.position;
    return result.code == 0;
}

bool NativeJsonDocument::ParseUtf8Text(std::string_view text, int options, int* errorCode,
                                       std::size_t* errorPosition) {
    return ParseText(text, options, errorCode, errorPosition);
}

void NativeJsonDocument::ReleaseTree() {
    if (!owned_) return;
    owned_->root = nullptr;
    owned_->arena.Release();
}

bool NativeJsonDocument::Reparse(std::string_view text, int options, int* errorCode, std::size_t* errorPosition) {
    ReleaseTree();
    if (!text.empty()) return ParseText(text, options, errorCode, errorPosition);
    if (errorCode) *errorCode = 0;
    if (errorPosition) *errorPosition = 0;
    return true;
}

bool NativeJsonDocument::HasRoot() const { return owned_ && owned_->root; }

NativeJsonNode NativeJsonDocument::Root() const { return Find({}); }

bool NativeJsonDocument::SetRoot(const NativeJsonNode& source) { return SetCopy({}, source); }

}  // namespace corvanta
