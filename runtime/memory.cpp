#include "runtime/memory.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "runtime/segregated_fit_heap.h"

namespace {

constinit CMemory g_pools[kMemoryPoolCount];
void* g_sharedBlock = nullptr;

constexpr uint32_t kSliceGranule = 2048;

// Names as the pools report them, in the order of the enumeration.
constexpr const char* kPoolNames[kMemoryPoolCount] = {
    "CMemorySystem  ", "CMemoryMain    ", "CMemoryGraphic ", "CMemoryVertex  ", "CMemoryScene   ",
    "CMemoryTexture ", "CMemorySound   ", "CMemoryRomArc  ", "CMemoryScript  ", "CMemoryTemp    ",
};

bool IsPowerOfTwo(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

uint32_t SaturatingU32(size_t v) {
    return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
}

}  // namespace

struct CMemory::BypassBlocks {
    std::unordered_set<const void*> blocks;
};

bool CMemory::Initialize(void* slice, uint32_t size, const char* name) {
    std::lock_guard<std::mutex> guard(lock_);
    lockInUse_.store(true);
    heap_ = nullptr;
    bypassReady_ = false;
    block_ = slice;
    inUse_ = 0;
    peak_ = 0;
#if MORVESSA_POOL_BYPASS
    if (bypassBlocks_ == nullptr) {
        bypassBlocks_ = new BypassBlocks();
    }
    bypassBlocks_->blocks.clear();
    bypassReady_ = true;
#else
    heap_ = SegregatedFitHeap::Create(slice, size);
    if (heap_ == nullptr) {
        return false;
    }
#endif
    parent_ = nullptr;
    kind_ = 2;
    size_ = size;
    std::strncpy(name_, name != nullptr ? name : "", sizeof(name_) - 1);
    name_[sizeof(name_) - 1] = '\0';
    return true;
}

// The lock is always taken: unlike a system critical section a std::mutex needs no deletion,
// so the lock-use flag only records whether the pool is live.
void CMemory::Lock() const {
    lock_.lock();
    busy_.store(true, std::memory_order_relaxed);
}

void CMemory::Unlock() const {
    busy_.store(false, std::memory_order_relaxed);
    lock_.unlock();
}

bool CMemory::OwnsLocked(const void* block) const {
#if MORVESSA_POOL_BYPASS
    return bypassBlocks_ != nullptr && bypassBlocks_->blocks.contains(block);
#else
    return heap_ != nullptr && heap_->Owns(block);
#endif
}

// Handing a block to the wrong pool is a caller's mistake; the counters and both heaps are
// kept as they were, and the mistake is named so it can be found.
void CMemory::ReportForeignBlock(const char* operation, const void* block) const {
    std::string_view name(name_);
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    std::fprintf(stderr, "%.*s: %s of %p refused: the block belongs to another pool\n",
                 static_cast<int>(name.size()), name.data(), operation, block);
}

void CMemory::AddInUse(size_t bytes) {
    inUse_ = SaturatingU32(size_t{inUse_} + bytes);
    if (inUse_ > peak_) {
        peak_ = inUse_;
    }
}

void* CMemory::Alloc(size_t size, uint32_t alignment) {
    if (alignment == 0) {
        alignment = kMemoryMinAlignment;
    }
    if (size == 0 || size >= kMemoryMaxRequest || !IsPowerOfTwo(alignment) ||
        alignment >= kMemoryMaxRequest) {
        return nullptr;
    }
    // The size is rounded to the caller's alignment (so the counters see what was asked for);
    // the address is never aligned below 16 bytes.
    const size_t rounded = (size + alignment - 1) & ~size_t{alignment - 1};
    if (alignment < kMemoryMinAlignment) {
        alignment = kMemoryMinAlignment;
    }
    if (rounded >= kMemoryMaxRequest) {
        return nullptr;
    }
    Lock();
    void* p = nullptr;
    size_t blockSize = 0;
#if MORVESSA_POOL_BYPASS
    // The pool's size still bounds what it hands out, so running out behaves as in the heap.
    if (bypassReady_ && size_t{inUse_} + rounded <= size_) {
        if (posix_memalign(&p, alignment, rounded) != 0) {
            p = nullptr;
        }
        blockSize = p != nullptr ? malloc_usable_size(p) : 0;
        if (p != nullptr) {
            bypassBlocks_->blocks.insert(p);
        }
    }
#else
    if (heap_ != nullptr) {
        p = alignment <= kMemoryMinAlignment ? heap_->Malloc(rounded)
                                             : heap_->Memalign(alignment, rounded);
        blockSize = SegregatedFitHeap::BlockSize(p);
    }
#endif
    if (p != nullptr) {
        AddInUse(blockSize);
    }
    Unlock();
    return p;
}

void* CMemory::AllocZero(size_t size) {
    void* p = Alloc(size, kMemoryMinAlignment);
    if (p != nullptr) {
        std::memset(p, 0, size);
    }
    return p;
}

void* CMemory::Realloc(void* block, size_t size) {
    if (size >= kMemoryMaxRequest) {
        return nullptr;
    }
    Lock();
    if (block != nullptr && (heap_ != nullptr || bypassReady_) && !OwnsLocked(block)) {
        Unlock();
        ReportForeignBlock("Realloc", block);
        return nullptr;
    }
    void* result = nullptr;
#if MORVESSA_POOL_BYPASS
    if (bypassReady_) {
        const size_t oldSize = block != nullptr ? malloc_usable_size(block) : 0;
        if (size == 0) {
            bypassBlocks_->blocks.erase(block);
            std::free(block);
            inUse_ = SaturatingU32(inUse_ >= oldSize ? inUse_ - oldSize : 0);
        } else if (size_t{inUse_} - oldSize + size <= size_) {
            result = std::realloc(block, size);
            if (result != nullptr) {
                bypassBlocks_->blocks.erase(block);
                bypassBlocks_->blocks.insert(result);
                inUse_ = SaturatingU32(inUse_ - oldSize);
                AddInUse(malloc_usable_size(result));
            }
        }
    }
#else
    if (heap_ != nullptr) {
        const size_t oldSize = SegregatedFitHeap::BlockSize(block);
        result = heap_->Realloc(block, size);
        // A failed realloc of a non-zero size leaves the old block (and its count) in place.
        if (result != nullptr || size == 0) {
            inUse_ = SaturatingU32(inUse_ >= oldSize ? inUse_ - oldSize : 0);
            AddInUse(SegregatedFitHeap::BlockSize(result));
        }
    }
#endif
    Unlock();
    return result;
}

void CMemory::Free(void** block) {
    if (block == nullptr || *block == nullptr) {
        return;
    }
    Lock();
    // Ownership first: the block's size is only known to the heap that holds it.
    const bool ready = heap_ != nullptr || bypassReady_;
    const bool owned = OwnsLocked(*block);
    if (owned) {
#if MORVESSA_POOL_BYPASS
        const size_t bytes = malloc_usable_size(*block);
        inUse_ = inUse_ >= bytes ? static_cast<uint32_t>(inUse_ - bytes) : 0;
        bypassBlocks_->blocks.erase(*block);
        std::free(*block);
#else
        const size_t bytes = SegregatedFitHeap::BlockSize(*block);
        inUse_ = inUse_ >= bytes ? static_cast<uint32_t>(inUse_ - bytes) : 0;
        heap_->Free(*block);
#endif
    }
    Unlock();
    // A pool that is not set up hands out nothing and takes nothing back; only a live pool
    // has another pool's block to refuse.
    if (!owned && ready) {
        ReportForeignBlock("Free", *block);
    }
    *block = nullptr;
}

void CMemory::Finalize() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        heap_ = nullptr;
        bypassReady_ = false;
        block_ = nullptr;
        delete bypassBlocks_;
        bypassBlocks_ = nullptr;
    }
    lockInUse_.store(false);
    busy_.store(false);
}

bool CMemory::IsReady() const {
    std::lock_guard<std::mutex> guard(lock_);
    return heap_ != nullptr || bypassReady_;
}

uint32_t CMemory::GetInUse() const {
    std::lock_guard<std::mutex> guard(lock_);
    return inUse_;
}

uint32_t CMemory::GetPeak() const {
    std::lock_guard<std::mutex> guard(lock_);
    return peak_;
}

size_t CMemory::GetBlockSize(const void* block) const {
#if MORVESSA_POOL_BYPASS
    return block != nullptr ? malloc_usable_size(const_cast<void*>(block)) : 0;
#else
    return SegregatedFitHeap::BlockSize(block);
#endif
}

bool InitializeMemoryPools(const MemoryPoolSizes& sizes) {
    FinalizeMemoryPools();
    // Slice order follows the enumeration; the record lists Script before RomArc.
    const uint32_t requested[kMemoryPoolCount] = {
        sizes.system,  sizes.main,  sizes.graphic, sizes.vertex, sizes.scene,
        sizes.texture, sizes.sound, sizes.romArc,  sizes.script, sizes.temp,
    };
    uint64_t raised[kMemoryPoolCount];
    uint64_t total = kSliceGranule;
    for (int i = 0; i < kMemoryPoolCount; ++i) {
        raised[i] = (uint64_t{requested[i]} + kSliceGranule - 1) / kSliceGranule * kSliceGranule;
        total += raised[i];
    }
#if MORVESSA_POOL_BYPASS
    (void)total;
    bool ok = true;
    for (int i = 0; i < kMemoryPoolCount; ++i) {
        ok = g_pools[i].Initialize(nullptr, SaturatingU32(raised[i]), kPoolNames[i]) && ok;
    }
    return ok;
#else
    if (total > SIZE_MAX) {
        return false;
    }
    g_sharedBlock = std::malloc(static_cast<size_t>(total));
    if (g_sharedBlock == nullptr) {
        return false;
    }
    bool ok = true;
    auto* cursor = static_cast<uint8_t*>(g_sharedBlock);
    for (int i = 0; i < kMemoryPoolCount; ++i) {
        // A slice above the heap's limit fails its pool's set-up; the others still go ahead.
        const uint32_t size = SaturatingU32(raised[i]);
        ok = g_pools[i].Initialize(cursor, size, kPoolNames[i]) && ok;
        cursor += raised[i];
    }
    return ok;
#endif
}

void FinalizeMemoryPools() {
    for (CMemory& pool : g_pools) {
        pool.Finalize();
    }
    std::free(g_sharedBlock);
    g_sharedBlock = nullptr;
}

CMemory* GetMemoryPool(MemoryPool pool) {
    const int index = static_cast<int>(pool);
    if (index < 0 || index >= kMemoryPoolCount) {
        return nullptr;
    }
    return &g_pools[index];
}
