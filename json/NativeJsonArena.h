#pragma once
// The allocator behind one NativeJsonDocument: big blocks carved front to back, freed all at
// once. Nodes are never freed one by one; a node that an edit drops stays in its block
// until the tree is released.
#include <cstddef>
#include <string_view>

#include "json/JsonNode.h"

namespace corvanta {

class NativeJsonArena {
public:
    NativeJsonArena() = default;
    ~NativeJsonArena() { Release(); }
    NativeJsonArena(const NativeJsonArena&) = delete;
    NativeJsonArena& operator=(const NativeJsonArena&) = delete;

    // 8-byte aligned, uninitialised; throws std::bad_alloc.
    void* Allocate(std::size_t size);
    template <typename T>
    T* AllocateArray(std::size_t count) {
        if (count > kMaxBytes / sizeof(T)) ThrowTooBig();
        return static_cast<T*>(Allocate(count * sizeof(T)));
    }
    // A zero-filled node of the given type.
    JsonNode* NewNode(int type);
    // A copy of the text; null for an empty text.
    const char* CopyText(std::string_view text);

    // From now on, allocations may add up to `bytes` at most; past it Allocate throws
    // std::bad_alloc. A parse sets one in proportion to its text, so that no text, however
    // it is shaped, makes a tree many times its size.
    void SetBudget(std::size_t bytes) {
        budget_ = bytes;
        taken_ = 0;
    }
    void ClearBudget() { budget_ = kMaxBytes; }

    // Frees every block; the largest (up to 1 MiB) waits for this thread's next new block.
    void Release();
    // Frees everything but one block, as large as the last parse needed (up to a limit).
    void Reset();

private:
    struct Block {
        Block* previous;
        std::size_t size;  // usable bytes after the header
    };
    static constexpr std::size_t kMaxBytes = static_cast<std::size_t>(1) << 62;
    [[noreturn]] static void ThrowTooBig();
    Block* NewBlock(std::size_t size);

    Block* current_ = nullptr;    // the block being carved
    Block* dedicated_ = nullptr;  // blocks of single large allocations
    char* cursor_ = nullptr;
    char* end_ = nullptr;
    std::size_t nextSize_ = kFirstBlock;
    std::size_t budget_ = kMaxBytes;
    std::size_t taken_ = 0;
    static constexpr std::size_t kFirstBlock = 32 * 1024;
    static constexpr std::size_t kLargestBlock = 4 * 1024 * 1024;
};

}  // namespace corvanta
