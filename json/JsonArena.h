#pragma once
#include <cstddef>
#include <string_view>

namespace corvanta {

// Bump allocator in growing blocks. Reset() keeps the largest block so a document that is
// parsed page after page stops allocating once it has seen its biggest page.
class JsonArena {
public:
    JsonArena() = default;
    JsonArena(const JsonArena&) = delete;
    JsonArena& operator=(const JsonArena&) = delete;
    JsonArena(JsonArena&& other) noexcept;
    JsonArena& operator=(JsonArena&& other) noexcept;
    ~JsonArena();

    void* Allocate(std::size_t bytes) {
        bytes = (bytes + 7) & ~std::size_t{7};
        if (bytes > static_cast<std::size_t>(end_ - next_)) {
            return AllocateSlow(bytes);
        }
        void* result = next_;
        next_ += bytes;
        return result;
    }
    template <class T>
    T* AllocateArray(std::size_t count) {
        return static_cast<T*>(Allocate(count * sizeof(T)));
    }
    // Copies bytes into the arena; the copy is not terminated.
    const char* CopyText(std::string_view text);
    // Makes sure the next `bytes` can be served from one block (used before a parse).
    void Reserve(std::size_t bytes);
    void Reset();

private:
    struct Block;
    void* AllocateSlow(std::size_t bytes);
    void FreeBlocks(Block* keep);

    Block* blocks_ = nullptr;  // newest first
    char* next_ = nullptr;
    char* end_ = nullptr;
};

}  // namespace corvanta
