#include "runtime/segregated_fit_heap.h"

#include <cstdio>
#include <cstring>
#include <new>

// Each block starts with a 16-byte header: the physical predecessor (kept valid for every
// block, so merging never searches) and the payload size with the free flag in bit 0. A free
// block keeps its list links in the first 16 bytes of its payload. The last 16 bytes of the
// heap hold a zero-sized used block that stops merging at the end.
struct SegregatedFitHeap::Block {
    Block* prevPhys;
    size_t sizeAndFlags;
    Block* nextFree;  // payload of a free block
    Block* prevFree;

    static constexpr size_t kFreeFlag = 1;
    static constexpr size_t kHeaderBytes = 16;
    static constexpr size_t kMinPayload = 16;

    size_t Size() const { return sizeAndFlags & ~size_t{15}; }
    void SetSize(size_t size) { sizeAndFlags = size | (sizeAndFlags & kFreeFlag); }
    bool IsFree() const { return (sizeAndFlags & kFreeFlag) != 0; }
    void SetFree(bool free) {
        sizeAndFlags = free ? (sizeAndFlags | kFreeFlag) : (sizeAndFlags & ~kFreeFlag);
    }
    uint8_t* Payload() { return reinterpret_cast<uint8_t*>(this) + kHeaderBytes; }
    Block* Next() { return reinterpret_cast<Block*>(Payload() + Size()); }
    static Block* FromPayload(void* p) {
        return reinterpret_cast<Block*>(static_cast<uint8_t*>(p) - kHeaderBytes);
    }
};

namespace {

constexpr size_t kAlign = SegregatedFitHeap::kAlignment;
constexpr size_t kSmallLimit = kAlign << 4;  // sizes below this map linearly into level 0

size_t AlignUp(size_t v, size_t a) {
    return (v + a - 1) & ~(a - 1);
}
uintptr_t AlignUpPtr(uintptr_t v, size_t a) {
    return (v + a - 1) & ~(uintptr_t{a} - 1);
}

int FloorLog2(size_t v) {
    return 63 - __builtin_clzll(v);
}

// Level indices of a block of this size (a multiple of 16, at least 16, below 2^32).
void MapInsert(size_t size, int& fl, int& sl) {
    if (size < kSmallLimit) {
        fl = 0;
        sl = static_cast<int>(size / kAlign);
    } else {
        const int f = FloorLog2(size);
        sl = static_cast<int>(size >> (f - 4)) - 16;
        fl = f - 7;
    }
}

// Levels whose every block is at least size bytes.
void MapSearch(size_t size, int& fl, int& sl) {
    if (size >= kSmallLimit) {
        size += (size_t{1} << (FloorLog2(size) - 4)) - 1;
    }
    MapInsert(size, fl, sl);
}

}  // namespace

size_t SegregatedFitHeap::MinBlockBytes() {
    // Whatever the block's alignment: up to 15 bytes before the control block, the control
    // block rounded to the alignment, one minimal free block, the end marker, and up to 15
    // bytes lost at the end.
    return (kAlign - 1) + AlignUp(sizeof(SegregatedFitHeap), kAlign) + Block::kHeaderBytes +
           Block::kMinPayload + Block::kHeaderBytes + (kAlign - 1);
}

size_t SegregatedFitHeap::MaxBlockBytes() {
    return (size_t{1} << 32) - 1;
}

SegregatedFitHeap* SegregatedFitHeap::Create(void* block, size_t bytes) {
    if (block == nullptr || bytes < MinBlockBytes() || bytes > MaxBlockBytes()) {
        std::fprintf(stderr, "SegregatedFitHeap: block size must be between %zu and %zu bytes.\n",
                     MinBlockBytes(), MaxBlockBytes());
        return nullptr;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t end = start + bytes;
    const uintptr_t controlAt = AlignUpPtr(start, kAlign);
    const uintptr_t firstAt = AlignUpPtr(controlAt + sizeof(SegregatedFitHeap), kAlign);
    const uintptr_t sentinelAt = ((end & ~uintptr_t{kAlign - 1}) - Block::kHeaderBytes);
    auto* heap = ::new (reinterpret_cast<void*>(controlAt)) SegregatedFitHeap();
    auto* first = reinterpret_cast<Block*>(firstAt);
    auto* sentinel = reinterpret_cast<Block*>(sentinelAt);
    first->prevPhys = nullptr;
    first->sizeAndFlags = sentinelAt - firstAt - Block::kHeaderBytes;
    first->SetFree(true);
    sentinel->prevPhys = first;
    sentinel->sizeAndFlags = 0;
    heap->first_ = first;
    heap->end_ = reinterpret_cast<uint8_t*>(sentinelAt + Block::kHeaderBytes);
    heap->InsertFree(first);
    return heap;
}

[[gnu::always_inline]] inline void SegregatedFitHeap::InsertFree(Block* block) {
    int fl, sl;
    MapInsert(block->Size(), fl, sl);
    Block* head = heads_[fl][sl];
    block->prevFree = nullptr;
    block->nextFree = head;
    if (head != nullptr) {
        head->prevFree = block;
    }
    heads_[fl][sl] = block;
    firstBitmap_ |= 1u << fl;
    secondBitmap_[fl] = static_cast<uint16_t>(secondBitmap_[fl] | (1u << sl));
}

[[gnu::always_inline]] inline void SegregatedFitHeap::RemoveFree(Block* block) {
    int fl, sl;
    MapInsert(block->Size(), fl, sl);
    if (block->prevFree != nullptr) {
        block->prevFree->nextFree = block->nextFree;
    } else {
        heads_[fl][sl] = block->nextFree;
    }
    if (block->nextFree != nullptr) {
        block->nextFree->prevFree = block->prevFree;
    }
    if (heads_[fl][sl] == nullptr) {
        secondBitmap_[fl] = static_cast<uint16_t>(secondBitmap_[fl] & ~(1u << sl));
        if (secondBitmap_[fl] == 0) {
            firstBitmap_ &= ~(1u << fl);
        }
    }
}

// Takes a free block of at least size bytes out of its list, or returns null.
[[gnu::always_inline]] inline SegregatedFitHeap::Block* SegregatedFitHeap::FindFree(size_t size) {
    int fl, sl;
    MapSearch(size, fl, sl);
    if (fl >= kFirstLevelCount) {
        return nullptr;
    }
    uint32_t slMap = secondBitmap_[fl] & (~0u << sl);
    if (slMap == 0) {
        const uint32_t flMap = fl + 1 < 32 ? firstBitmap_ & (~0u << (fl + 1)) : 0;
        if (flMap == 0) {
            return TakeFromOwnClass(size);
        }
        fl = __builtin_ctz(flMap);
        slMap = secondBitmap_[fl];
    }
    sl = __builtin_ctz(slMap);
    Block* block = heads_[fl][sl];
    RemoveFree(block);
    return block;
}

// Nothing in a class that guarantees the size: the head of the size's own class may still be
// large enough (one look, so the cost stays constant). This lets a request close to the
// largest free block succeed, e.g. nearly the whole slice of an empty heap.
[[gnu::always_inline]] inline SegregatedFitHeap::Block* SegregatedFitHeap::TakeFromOwnClass(
    size_t size) {
    int fl, sl;
    MapInsert(size, fl, sl);
    if (fl >= kFirstLevelCount) {
        return nullptr;
    }
    Block* head = heads_[fl][sl];
    if (head == nullptr || head->Size() < size) {
        return nullptr;
    }
    RemoveFree(head);
    return head;
}

// Cuts block down to size bytes when the rest can form a block of its own; the rest is
// merged with a free successor and listed. Returns block.
[[gnu::always_inline]] inline SegregatedFitHeap::Block* SegregatedFitHeap::SplitTail(Block* block,
                                                                                     size_t size) {
    const size_t current = block->Size();
    if (current < size + Block::kHeaderBytes + Block::kMinPayload) {
        return block;
    }
    auto* rest = reinterpret_cast<Block*>(block->Payload() + size);
    rest->prevPhys = block;
    rest->sizeAndFlags = current - size - Block::kHeaderBytes;
    rest->SetFree(true);
    block->SetSize(size);
    rest->Next()->prevPhys = rest;
    InsertFree(MergeWithNeighbours(rest));
    return block;
}

// Absorbs free physical neighbours into block (which is marked free and not listed); returns
// the merged block, not listed.
[[gnu::always_inline]] inline SegregatedFitHeap::Block* SegregatedFitHeap::MergeWithNeighbours(
    Block* block) {
    Block* prev = block->prevPhys;
    if (prev != nullptr && prev->IsFree()) {
        RemoveFree(prev);
        prev->SetSize(prev->Size() + Block::kHeaderBytes + block->Size());
        prev->Next()->prevPhys = prev;
        block = prev;
    }
    Block* next = block->Next();
    if (next->IsFree()) {
        RemoveFree(next);
        block->SetSize(block->Size() + Block::kHeaderBytes + next->Size());
        block->Next()->prevPhys = block;
    }
    return block;
}

void* SegregatedFitHeap::Malloc(size_t size) {
    if (size == 0 || size >= kMaxRequest) {
        return nullptr;
    }
    const size_t adjusted = AlignUp(size, kAlign);
    Block* block = FindFree(adjusted);
    if (block == nullptr) {
        return nullptr;
    }
    block->SetFree(false);
    SplitTail(block, adjusted);
    return block->Payload();
}

void* SegregatedFitHeap::Memalign(size_t alignment, size_t size) {
    if (alignment <= kAlign) {
        return Malloc(size);
    }
    if (size == 0 || size >= kMaxRequest || (alignment & (alignment - 1)) != 0 ||
        alignment >= kMaxRequest) {
        return nullptr;
    }
    const size_t adjusted = AlignUp(size, kAlign);
    const size_t minGap = Block::kHeaderBytes + Block::kMinPayload;
    // Room for the worst leading gap: up to alignment - 16 bytes, or that plus a minimal block
    // when the natural gap is too small to stand alone.
    Block* block = FindFree(adjusted + alignment + minGap);
    if (block == nullptr) {
        return nullptr;
    }
    const uintptr_t payload = reinterpret_cast<uintptr_t>(block->Payload());
    uintptr_t aligned = AlignUpPtr(payload, alignment);
    if (aligned != payload && aligned - payload < minGap) {
        aligned = AlignUpPtr(payload + minGap, alignment);
    }
    const size_t gap = aligned - payload;
    if (gap != 0) {
        auto* moved = reinterpret_cast<Block*>(aligned - Block::kHeaderBytes);
        moved->prevPhys = block;
        moved->sizeAndFlags = block->Size() - gap;
        block->SetSize(gap - Block::kHeaderBytes);
        moved->Next()->prevPhys = moved;
        // The leading piece stays free; its predecessor is used (free blocks never touch).
        InsertFree(block);
        block = moved;
    }
    block->SetFree(false);
    SplitTail(block, adjusted);
    return block->Payload();
}

void SegregatedFitHeap::Free(void* p) {
    if (p == nullptr) {
        return;
    }
    if (!Owns(p)) {
        return;
    }
    Block* block = Block::FromPayload(p);
    block->SetFree(true);
    InsertFree(MergeWithNeighbours(block));
}

void* SegregatedFitHeap::Realloc(void* p, size_t size) {
    if (p == nullptr) {
        return Malloc(size);
    }
    if (size == 0) {
        Free(p);
        return nullptr;
    }
    if (size >= kMaxRequest || !Owns(p)) {
        return nullptr;
    }
    const size_t adjusted = AlignUp(size, kAlign);
    Block* block = Block::FromPayload(p);
    const size_t current = block->Size();
    if (adjusted <= current) {
        SplitTail(block, adjusted);
        return p;
    }
    Block* next = block->Next();
    if (next->IsFree() && current + Block::kHeaderBytes + next->Size() >= adjusted) {
        RemoveFree(next);
        block->SetSize(current + Block::kHeaderBytes + next->Size());
        block->Next()->prevPhys = block;
        SplitTail(block, adjusted);
        return p;
    }
    void* moved = Malloc(size);
    if (moved == nullptr) {
        return nullptr;
    }
    std::memcpy(moved, p, current);
    Free(p);
    return moved;
}

bool SegregatedFitHeap::Owns(const void* p) const {
    const auto* bytes = static_cast<const uint8_t*>(p);
    return bytes >= first_->Payload() && bytes < end_;
}

size_t SegregatedFitHeap::BlockSize(const void* p) {
    if (p == nullptr) {
        return 0;
    }
    return Block::FromPayload(const_cast<void*>(p))->Size();
}

bool SegregatedFitHeap::CheckConsistency() const {
    size_t freeBlocks = 0;
    Block* prev = nullptr;
    Block* block = first_;
    const uint8_t* sentinel = end_ - Block::kHeaderBytes;
    while (true) {
        if (reinterpret_cast<uintptr_t>(block) % kAlign != 0 || block->prevPhys != prev) {
            return false;
        }
        if (reinterpret_cast<uint8_t*>(block) == sentinel) {
            if (block->Size() != 0 || block->IsFree()) {
                return false;
            }
            break;
        }
        if (block->Size() < Block::kMinPayload || block->Payload() + block->Size() > sentinel) {
            return false;
        }
        if (block->IsFree()) {
            if (prev != nullptr && prev->IsFree()) {
                return false;  // two free neighbours should have been merged
            }
            int fl, sl;
            MapInsert(block->Size(), fl, sl);
            bool listed = false;
            for (Block* b = heads_[fl][sl]; b != nullptr; b = b->nextFree) {
                if (b == block) {
                    listed = true;
                    break;
                }
            }
            if (!listed) {
                return false;
            }
            ++freeBlocks;
        }
        prev = block;
        block = block->Next();
    }
    size_t listedBlocks = 0;
    for (int fl = 0; fl < kFirstLevelCount; ++fl) {
        const bool flBit = (firstBitmap_ >> fl) & 1u;
        if (flBit != (secondBitmap_[fl] != 0)) {
            return false;
        }
        for (int sl = 0; sl < kSecondLevelCount; ++sl) {
            const bool slBit = (secondBitmap_[fl] >> sl) & 1u;
            if (slBit != (heads_[fl][sl] != nullptr)) {
                return false;
            }
            Block* back = nullptr;
            for (Block* b = heads_[fl][sl]; b != nullptr; b = b->nextFree) {
                if (!b->IsFree() || b->prevFree != back) {
                    return false;
                }
                back = b;
                ++listedBlocks;
            }
        }
    }
    return listedBlocks == freeBlocks;
}

size_t SegregatedFitHeap::LargestFreeBlock() const {
    size_t largest = 0;
    const uint8_t* sentinel = end_ - Block::kHeaderBytes;
    for (Block* b = first_; reinterpret_cast<uint8_t*>(b) != sentinel; b = b->Next()) {
        if (b->IsFree() && b->Size() > largest) {
            largest = b->Size();
        }
    }
    return largest;
}
