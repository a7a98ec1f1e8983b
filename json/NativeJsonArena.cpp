#include "json/NativeJsonArena.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/ThreadObject.h"

namespace corvanta {

namespace {
constexpr std::size_t kAlign = 16;  // the block header keeps the data 16-byte aligned
constexpr std::size_t RoundUp(std::size_t size) { return (size + 7) & ~static_cast<std::size_t>(7); }

// The largest block of the last arena this thread released, kept for the next one (up to
// kLargestSpare): collectors make a document per shop or per product, and each would
// otherwise start again from fresh memory.
constexpr std::size_t kLargestSpare = std::size_t{1} << 20;

struct SpareBlock {
    void* memory = nullptr;
    std::size_t size = 0;  // usable bytes after the header
    ~SpareBlock() { std::free(memory); }
};
SpareBlock& Spare() { return ThisThreads<SpareBlock>(); }

// Keeps `memory` (a block of `size` usable bytes) as the spare if it suits better than the
// one kept; frees whichever is not kept.
void OfferSpare(void* memory, std::size_t size) {
    SpareBlock& spare = Spare();
    if (size > kLargestSpare || size <= spare.size) {
        std::free(memory);
        return;
    }
    std::free(spare.memory);
    spare.memory = memory;
    spare.size = size;
}
}  // namespace

void NativeJsonArena::ThrowTooBig() { throw std::bad_alloc(); }

NativeJsonArena::Block* NativeJsonArena::NewBlock(std::size_t size) {
    if (size > kMaxBytes) ThrowTooBig();
    SpareBlock& spare = Spare();
    if (spare.memory && spare.size >= size) {
        Block* block = static_cast<Block*>(spare.memory);
        block->previous = nullptr;
        block->size = spare.size;
        spare.memory = nullptr;
        spare.size = 0;
        return block;
    }
    void* memory = std::malloc(kAlign + size);
    if (!memory) throw std::bad_alloc();
    Block* block = static_cast<Block*>(memory);
    block->previous = nullptr;
    block->size = size;
    return block;
}

void* NativeJsonArena::Allocate(std::size_t size) {
    size = RoundUp(size == 0 ? 8 : size);
    // The budget counts what is asked for, not the blocks that serve it: the same text then
    // parses or fails alike whatever the arena held before (a copy of the text, an earlier
    // parse's block); the blocks add at most one block's slack.
    if (size > budget_ - taken_) ThrowTooBig();
    taken_ += size;
    if (size <= static_cast<std::size_t>(end_ - cursor_)) {
        void* result = cursor_;
        cursor_ += size;
        return result;
    }
    if (size > nextSize_ / 4) {
        // A large allocation (the copy of a big input, a long list) gets a block of its own,
        // so the current block keeps serving small ones.
        Block* block = NewBlock(size);
        block->previous = dedicated_;
        dedicated_ = block;
        return reinterpret_cast<char*>(block) + kAlign;
    }
    Block* block = NewBlock(nextSize_);
    block->previous = current_;
    current_ = block;
    cursor_ = reinterpret_cast<char*>(block) + kAlign;
    end_ = cursor_ + block->size;
    if (nextSize_ < kLargestBlock) nextSize_ *= 2;
    void* result = cursor_;
    cursor_ += size;
    return result;
}

JsonNode* NativeJsonArena::NewNode(int type) {
    // Field by field: value-initialising the whole node compiled to a `rep stos`, whose
    // start-up cost was a sixth of parsing (a parse makes a node per value).
    JsonNode* node = new (Allocate(sizeof(JsonNode))) JsonNode;
    node->parent = nullptr;
    node->next = nullptr;
    node->key = nullptr;
    node->keySize = 0;
    node->keyHash = 0;
    node->isRoot = false;
    node->ResetValue(type);
    return node;
}

const char* NativeJsonArena::CopyText(std::string_view text) {
    if (text.empty()) return nullptr;
    char* copy = static_cast<char*>(Allocate(text.size()));
    std::memcpy(copy, text.data(), text.size());
    return copy;
}

void NativeJsonArena::Release() {
    for (Block* list : {current_, dedicated_}) {
        while (list) {
            Block* previous = list->previous;
            OfferSpare(list, list->size);
            list = previous;
        }
    }
    current_ = dedicated_ = nullptr;
    cursor_ = end_ = nullptr;
    nextSize_ = kFirstBlock;
}

void NativeJsonArena::Reset() {
    const bool single = current_ && !current_->previous && !dedicated_;
    if (!single) {
        // One block as large as everything the last parse took, so that the next text of a
        // similar size parses without a single malloc: collectors parse page after page.
        std::size_t used = 0;
        for (Block* list : {current_, dedicated_}) {
            for (Block* block = list; block; block = block->previous) used += block->size;
        }
        Release();
        if (used == 0) return;
        current_ = NewBlock(used < kLargestBlock ? used : kLargestBlock);
    }
    cursor_ = reinterpret_cast<char*>(current_) + kAlign;
    end_ = cursor_ + current_->size;
    nextSize_ = current_->size < kLargestBlock ? current_->size * 2 : kLargestBlock;
}

}  // namespace corvanta
