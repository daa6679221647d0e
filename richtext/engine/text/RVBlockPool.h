// Blocks of one size for objects a document makes by the hundred thousand
// (the text items of a long file): taken from large-page chunks and reused
// once freed, so that each costs neither a heap call nor, in fresh memory,
// a page fault per few dozen.
#pragma once

#include <cstddef>

// One thread's blocks: a block may be freed on any thread and then serves
// that thread's next ones. Chunks stay for the blocks to come; the pool
// holds at most what the most items alive at once took. Trivially made
// and destroyed, so that a thread_local one costs no guard.
class TRVBlockPool {
public:
    // Alignment: of the objects the blocks hold, a power of two.
    constexpr TRVBlockPool(std::size_t BlockSize, std::size_t Alignment)
        : FBlockSize((BlockSize + Alignment - 1) / Alignment * Alignment) {}
    // Raises std::bad_alloc when there is no memory.
    void* Allocate() {
        if (FFree) {
            TFree* block = FFree;
            FFree = block->Next;
            return block;
        }
        if (FNext == FEnd) NewChunk();
        void* block = FNext;
        FNext += FBlockSize;
        return block;
    }
    void Free(void* Block) {
        auto* free = static_cast<TFree*>(Block);
        free->Next = FFree;
        FFree = free;
    }

private:
    struct TFree {
        TFree* Next;
    };
    void NewChunk();
    std::size_t FBlockSize;
    TFree* FFree = nullptr;
    char* FNext = nullptr;
    char* FEnd = nullptr;
};
