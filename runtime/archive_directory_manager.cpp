/*
 * Caches archive directories by path, so that later lookups in the same archive need no file
 * access. GetDirectory answers from a linked list or reads the directory into Temp memory and
 * passes it to CacheDirectory, which copies it into a RomArc pool block. One mutex guards the
 * list, its count and the pool pointer. Initialize has to come first, since without a pool
 * GetDirectory returns null, and returned pointers hold until Release or the next Initialize.
 */
#include "runtime/archive_directory_manager.h"

#include <cstring>
#include <new>

#include "runtime/file_base.h"
#include "runtime/memory.h"

namespace {

// What GetDirectory reads first: the count and one row.
constexpr uint32_t kDirectoryProbeBytes = 20;
constexpr uint32_t kReadAlignment = 128;

}  // namespace

// One cache entry; the directory's bytes follow it in the same pool block.
struct CArchiveDirectionManager::CachedDirectory {
    // CRC of the path as given; the path itself is not stored, so two spellings of one file are
    // cached separately.
    uint32_t key = 0;
    ArchiveDirectory directory;
    CachedDirectory* next = nullptr;
};

CArchiveDirectionManager::~CArchiveDirectionManager() {
    Release();
}

void CArchiveDirectionManager::Initialize() {
    std::lock_guard<std::mutex> guard(lock_);
    // Old entries must go while pool_ is still the pool they were allocated from.
    ReleaseLocked();
    pool_ = GetMemoryPool(MemoryPool::RomArc);
}

bool CArchiveDirectionManager::IsInitialized() const {
    std::lock_guard<std::mutex> guard(lock_);
    return pool_ != nullptr;
}

size_t CArchiveDirectionManager::GetCachedCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
}

void CArchiveDirectionManager::Release() {
    std::lock_guard<std::mutex> guard(lock_);
    ReleaseLocked();
}

// The caller must hold lock_. The mutex is not recursive, so Initialize calls this and not
// Release.
void CArchiveDirectionManager::ReleaseLocked() {
    while (first_ != nullptr) {
        CachedDirectory* entry = first_;
        // The link is read before the entry that holds it is destroyed.
        first_ = entry->next;
        // The entry was built by placement new, so its destructor is called by hand before the
        // block goes back to the pool.
        entry->~CachedDirectory();
        if (pool_ != nullptr) {
            pool_->Free(entry);
        }
    }
    count_ = 0;
    pool_ = nullptr;
}

// The caller must hold lock_ during the search.
const CArchiveDirectionManager::CachedDirectory* CArchiveDirectionManager::FindLocked(
    uint32_t key) const {
    for (const CachedDirectory* entry = first_; entry != nullptr; entry = entry->next) {
        if (entry->key == key) {
            return entry;
        }
    }
    return nullptr;
}

const ArchiveDirectory* CArchiveDirectionManager::GetDirectory(const char16_t* path) {
    const uint32_t key = ArchiveNameCrc(path);
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (pool_ == nullptr) {
            return nullptr;
        }
        if (const CachedDirectory* entry = FindLocked(key)) {
            // The pointer stays good after the lock is dropped, because entries never move and are
            // freed nowhere but in ReleaseLocked.
            return &entry->directory;
        }
    }

    // Read outside the lock; a racing thread's copy wins in CacheDirectory.
    CMemory* temp = GetMemoryPool(MemoryPool::Temp);
    CArcFile probe;
    if (!probe.ReadRange(path, kDirectoryProbeBytes, temp, kReadAlignment, 0)) {
        return nullptr;
    }
    const uint64_t bytes = ArchiveDirectoryExtent(probe.GetData(), probe.GetSize());
    probe.Close(true);
    // ReadRange is given a 32-bit size, which limits a directory to 268435455 rows. A count of 100
    // asks for 1604 bytes.
    if (bytes > UINT32_MAX) {
        return nullptr;
    }
    // The read fails when the file is shorter than its directory claims.
    CArcFile file;
    if (!file.ReadRange(path, static_cast<uint32_t>(bytes), temp, kReadAlignment, 0)) {
        return nullptr;
    }
    return CacheDirectory(path, file.GetData(), file.GetSize());
}

const ArchiveDirectory* CArchiveDirectionManager::CacheDirectory(const char16_t* path,
                                                                 const void* directory,
                                                                 size_t size) {
    ArchiveDirectory view;
    if (!ArchiveDirectory::Open(directory, size, &view)) {
        return nullptr;
    }
    const uint32_t key = ArchiveNameCrc(path);
    std::lock_guard<std::mutex> guard(lock_);
    // Searched again because GetDirectory let go of the lock while reading: if two threads both
    // missed, the second gets the first one's entry and no duplicate is added.
    if (const CachedDirectory* entry = FindLocked(key)) {
        return &entry->directory;
    }
    if (pool_ == nullptr) {
        return nullptr;
    }
    const size_t directoryBytes = view.DirectoryBytes();
    // Header and rows share one block, so a single Free releases both. `size` may exceed the
    // directory; only the 4 + 16 * N bytes are copied.
    void* block = pool_->Alloc(sizeof(CachedDirectory) + directoryBytes, 16);
    if (block == nullptr) {
        return nullptr;
    }
    auto* entry = ::new (block) CachedDirectory();
    auto* copy = reinterpret_cast<uint8_t*>(entry + 1);
    std::memcpy(copy, view.Bytes(), directoryBytes);
    entry->key = key;
    // Opened anew over the copy, since `view` still points at the caller's bytes. It succeeds
    // because the length is exactly what the count needs.
    ArchiveDirectory::Open(copy, directoryBytes, &entry->directory);
    entry->next = first_;
    first_ = entry;
    ++count_;
    return &entry->directory;
}
