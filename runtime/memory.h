#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

class SegregatedFitHeap;

// The ten named pools. Engine modules allocate from the pool chosen for their purpose and
// give the memory back to the same pool. The enumerators follow the order of the slices in
// the shared start-up block.
enum class MemoryPool {
    System,
    Main,
    Graphic,
    Vertex,
    Scene,
    Texture,
    Sound,
    RomArc,
    Script,
    Temp
};
inline constexpr int kMemoryPoolCount = 10;

// Byte counts handed to InitializeMemoryPools. The field order is part of the start-up record
// (Script comes before RomArc here although its slice comes after).
struct MemoryPoolSizes {
    uint32_t system;
    uint32_t main;
    uint32_t graphic;
    uint32_t vertex;
    uint32_t scene;
    uint32_t texture;
    uint32_t sound;
    uint32_t script;
    uint32_t romArc;
    uint32_t temp;
};

// The sizes the game starts with.
inline constexpr MemoryPoolSizes kDefaultMemoryPoolSizes{
    4u << 20,    // System
    80u << 20,   // Main
    168u << 20,  // Graphic
    32u << 20,   // Vertex
    1u << 20,    // Scene
    64u << 20,   // Texture
    32u << 20,   // Sound
    8u << 10,    // Script
    2u << 20,    // RomArc
    16u << 20,   // Temp
};

// Blocks are never aligned below this on the 64-bit build.
inline constexpr uint32_t kMemoryMinAlignment = 16;
// Requests of this many bytes or more fail, like a request of zero bytes.
inline constexpr size_t kMemoryMaxRequest = size_t{1} << 30;

// One named memory pool: a two-level segregated-fit heap on a slice of the shared block,
// with its own lock and in-use/peak byte counters (counted in the heap's block sizes).
// With MORVESSA_POOL_BYPASS every block comes from the system allocator instead, so that the
// sanitizers see each one; the counters keep working.
class CMemory {
public:
    constexpr CMemory() = default;
    ~CMemory() = default;
    CMemory(const CMemory&) = delete;
    CMemory& operator=(const CMemory&) = delete;

    // Puts the heap on [slice, slice + size). False when the heap cannot be created there.
    bool Initialize(void* slice, uint32_t size, const char* name = "");

    // Size is raised to a multiple of the alignment (a power of two; 0 means the minimum).
    // The address is aligned to max(alignment, 16). Null for 0 bytes, for 2^30 bytes or more,
    // when the pool is full and when the pool is not set up.
    void* Alloc(size_t size, uint32_t alignment = kMemoryMinAlignment);
    // Zeroed bytes, or null.
    void* AllocZero(size_t size);
    // Heap realloc semantics: null allocates, size 0 frees and returns null; on failure the old
    // block stays valid and null is returned. A block of another pool is refused as Free
    // refuses it.
    void* Realloc(void* block, size_t size);
    // Returns *block to the pool (nothing when it is null) and sets *block to null. A block
    // that this pool did not hand out is left alone and reported on the standard error; no
    // counter changes.
    void Free(void** block);
    template <typename T>
    void Free(T*& block) {
        void* p = const_cast<void*>(static_cast<const void*>(block));
        Free(&p);
        block = nullptr;
    }

    // Drops the heap and stops taking the lock; used by FinalizeMemoryPools.
    void Finalize();

    bool IsReady() const;
    uint32_t GetInUse() const;
    uint32_t GetPeak() const;
    uint32_t GetSize() const { return size_; }
    const char* GetName() const { return name_; }
    // The heap's block size for a block of this pool (at least the bytes asked for).
    size_t GetBlockSize(const void* block) const;

private:
    struct BypassBlocks;

    void Lock() const;
    void Unlock() const;
    void AddInUse(size_t bytes);
    // Whether the block came from this pool. Caller holds the lock.
    bool OwnsLocked(const void* block) const;
    void ReportForeignBlock(const char* operation, const void* block) const;

    mutable std::mutex lock_;
    std::atomic<bool> lockInUse_{true};
    mutable std::atomic<bool> busy_{false};
    CMemory* parent_ = nullptr;
    void* block_ = nullptr;
    SegregatedFitHeap* heap_ = nullptr;
    bool bypassReady_ = false;
    // The blocks handed out while the pools are bypassed, so that ownership can be told.
    BypassBlocks* bypassBlocks_ = nullptr;
    int32_t kind_ = 0;
    uint32_t size_ = 0;
    uint32_t inUse_ = 0;
    uint32_t peak_ = 0;
    char name_[64] = {};
};

// Carves the ten pools out of one block from the C heap. False when that block is refused or
// when any pool could not be set up (every pool is still attempted).
bool InitializeMemoryPools(const MemoryPoolSizes& sizes);
// Finalises every pool and frees the shared block; a second call does nothing.
void FinalizeMemoryPools();

CMemory* GetMemoryPool(MemoryPool pool);

// Marker bases: objects of a class derived from one of these live in the pool of that name.
struct CMemoryMain {
    static constexpr MemoryPool kMemoryPool = MemoryPool::Main;
};
struct CMemorySystem {
    static constexpr MemoryPool kMemoryPool = MemoryPool::System;
};
struct CMemoryTexture {
    static constexpr MemoryPool kMemoryPool = MemoryPool::Texture;
};
struct CMemorySound {
    static constexpr MemoryPool kMemoryPool = MemoryPool::Sound;
};

// Constructs a T in the given pool; null when the pool refuses the bytes.
template <typename T, typename... Args>
T* NewInPool(MemoryPool pool, Args&&... args) {
    constexpr uint32_t align =
        alignof(T) > kMemoryMinAlignment ? uint32_t{alignof(T)} : kMemoryMinAlignment;
    void* bytes = GetMemoryPool(pool)->Alloc(sizeof(T), align);
    if (bytes == nullptr) {
        return nullptr;
    }
    return ::new (bytes) T(std::forward<Args>(args)...);
}

// Destroys *object and returns its bytes to the pool; sets object to null. Works through a
// base pointer when the base has a virtual destructor.
template <typename T>
void DeleteInPool(MemoryPool pool, T*& object) {
    if (object == nullptr) {
        return;
    }
    void* bytes;
    if constexpr (std::is_polymorphic_v<T>) {
        bytes = dynamic_cast<void*>(object);
    } else {
        bytes = object;
    }
    object->~T();
    GetMemoryPool(pool)->Free(&bytes);
    object = nullptr;
}

// The same for a class that names its pool through one of the marker bases.
template <typename T, typename... Args>
T* PoolNew(Args&&... args) {
    return NewInPool<T>(T::kMemoryPool, std::forward<Args>(args)...);
}
template <typename T>
void PoolDelete(T*& object) {
    DeleteInPool(T::kMemoryPool, object);
}
