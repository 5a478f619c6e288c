#pragma once

#include <cstddef>
#include <cstdint>

// A two-level segregated-fit heap placed on a block the caller owns. Every operation is a
// constant number of steps (bitmap scans and list links), apart from the copy of a moving
// realloc. Blocks are 16-byte aligned and their sizes multiples of 16. Not thread-safe: the
// owner serialises calls. The heap's bookkeeping lives at the start of the block.
class SegregatedFitHeap {
public:
    static constexpr size_t kAlignment = 16;
    // Requests of 0 bytes and of this many bytes or more fail.
    static constexpr size_t kMaxRequest = size_t{1} << 30;

    // Smallest and largest block the heap can be created on.
    static size_t MinBlockBytes();
    static size_t MaxBlockBytes();

    // Creates a heap on [block, block + bytes); null when the block is outside the limits
    // (a message with the limits goes to the standard error).
    static SegregatedFitHeap* Create(void* block, size_t bytes);

    void* Malloc(size_t size);
    // Alignment is a power of two; below 16 it is the same as Malloc.
    void* Memalign(size_t alignment, size_t size);
    // Null allocates; size 0 frees and returns null; on failure null and the old block stays.
    void* Realloc(void* block, size_t size);
    void Free(void* block);

    // Usable bytes of an allocated block (at least the size asked for).
    static size_t BlockSize(const void* block);
    // Whether the address lies in this heap's blocks: a block of another heap never does.
    bool Owns(const void* block) const;

    // Walks every block and free list; true when the bookkeeping is consistent. Linear time,
    // for tests and debugging.
    bool CheckConsistency() const;
    // Bytes of the largest free block (linear time; for tests and diagnostics).
    size_t LargestFreeBlock() const;

    SegregatedFitHeap(const SegregatedFitHeap&) = delete;
    SegregatedFitHeap& operator=(const SegregatedFitHeap&) = delete;

private:
    struct Block;
    static constexpr int kSecondLevelLog2 = 4;
    static constexpr int kSecondLevelCount = 1 << kSecondLevelLog2;
    static constexpr int kFirstLevelCount = 25;

    SegregatedFitHeap() = default;

    void InsertFree(Block* block);
    void RemoveFree(Block* block);
    Block* FindFree(size_t size);
    Block* TakeFromOwnClass(size_t size);
    Block* SplitTail(Block* block, size_t size);
    Block* MergeWithNeighbours(Block* block);

    uint32_t firstBitmap_ = 0;
    uint16_t secondBitmap_[kFirstLevelCount] = {};
    Block* heads_[kFirstLevelCount][kSecondLevelCount] = {};
    Block* first_ = nullptr;
    uint8_t* end_ = nullptr;
};
