/*
 * Hands out memory by moving next_ towards end_ inside the newest block, and takes a new block
 * from malloc when the rest is too small. Single allocations are not freed: memory goes back in
 * whole blocks, on Reset, move assignment or destruction. A move passes the blocks on without
 * touching their bytes, so pointers into them stay good under the new owner.
 */
#include "json/JsonArena.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace corvanta {

struct JsonArena::Block {
    Block* next;
    std::size_t capacity;  // bytes after the header
    char* Data() { return reinterpret_cast<char*>(this + 1); }
};

namespace {
constexpr std::size_t kFirstBlock = 4096;
// Growth stops doubling here: a doubled block taken for the last few values of a large tree
// would stand mostly empty, at up to twice the tree's size.
constexpr std::size_t kLargestBlock = std::size_t{4} << 20;
}  // namespace

JsonArena::JsonArena(JsonArena&& other) noexcept
    : blocks_(std::exchange(other.blocks_, nullptr)),
      next_(std::exchange(other.next_, nullptr)),
      end_(std::exchange(other.end_, nullptr)) {}

JsonArena& JsonArena::operator=(JsonArena&& other) noexcept {
    if (this != &other) {
        FreeBlocks(nullptr);
        blocks_ = std::exchange(other.blocks_, nullptr);
        next_ = std::exchange(other.next_, nullptr);
        end_ = std::exchange(other.end_, nullptr);
    }
    return *this;
}

JsonArena::~JsonArena() { FreeBlocks(nullptr); }

void JsonArena::FreeBlocks(Block* keep) {
    Block* block = blocks_;
    while (block != nullptr) {
        Block* next = block->next;
        if (block != keep) {
            std::free(block);
        }
        block = next;
    }
    blocks_ = keep;
    // The kept block can come from anywhere in the list, so its link may name a block just freed
    // and must be cut. Its bytes are handed out again from the start, so earlier pointers into it
    // must no longer be used.
    if (keep != nullptr) {
        keep->next = nullptr;
        next_ = keep->Data();
        end_ = next_ + keep->capacity;
    } else {
        next_ = end_ = nullptr;
    }
}

void JsonArena::Reset() {
    Block* largest = nullptr;
    for (Block* block = blocks_; block != nullptr; block = block->next) {
        if (largest == nullptr || block->capacity > largest->capacity) {
            largest = block;
        }
    }
    FreeBlocks(largest);
}

void* JsonArena::AllocateSlow(std::size_t bytes) {
    Reserve(bytes);
    void* result = next_;
    next_ += bytes;
    return result;
}

void JsonArena::Reserve(std::size_t bytes) {
    if (bytes <= static_cast<std::size_t>(end_ - next_)) {
        return;
    }
    // Geometric growth keeps the number of blocks logarithmic in the tree's size.
    std::size_t capacity = blocks_ != nullptr ? std::min(blocks_->capacity * 2, kLargestBlock) : kFirstBlock;
    // With a full 4096-byte block, a request for 10001 bytes first gets 8192, which is too small,
    // and then 10008, the next multiple of 8.
    if (capacity < bytes) {
        capacity = (bytes + 7) & ~std::size_t{7};
    }
    void* memory = std::malloc(sizeof(Block) + capacity);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    Block* block = static_cast<Block*>(memory);
    block->next = blocks_;
    block->capacity = capacity;
    blocks_ = block;
    // What was left in the previous block is given up; only the newest block serves allocations.
    next_ = block->Data();
    end_ = next_ + capacity;
}

const char* JsonArena::CopyText(std::string_view text) {
    if (text.empty()) {
        return "";
    }
    char* copy = static_cast<char*>(Allocate(text.size()));
    std::memcpy(copy, text.data(), text.size());
    return copy;
}

}  // namespace corvanta
