#pragma once

// The process-wide cache of archive directories, keyed by the CRC-32 of the archive's path.
// A directory is read from disk the first time its archive is used and stays (in the RomArc
// pool) until Release. The game thread and the task worker both fill the cache, so every
// lookup and insertion holds the lock; the disk read itself happens outside it.

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "runtime/archive.h"
#include "runtime/singleton.h"

class CMemory;

class CArchiveDirectionManager : public CSingleton<CArchiveDirectionManager> {
public:
    // Empties any earlier cache and takes the RomArc pool.
    void Initialize();
    // The cached directory of the archive at path, read on first use; null when the manager
    // has no pool or the archive can't be read or its directory does not fit the file.
    const ArchiveDirectory* GetDirectory(const char16_t* path);
    // Caches a directory read into a temporary buffer of `size` bytes and returns the cached
    // copy: the one already stored for the same path CRC, or a new one. Null for a directory
    // whose count does not fit its bytes, or when the pool refuses the copy.
    const ArchiveDirectory* CacheDirectory(const char16_t* path, const void* directory,
                                           size_t size);
    // Returns every cached copy to the pool; the manager has no pool afterwards.
    void Release();

    bool IsInitialized() const;
    size_t GetCachedCount() const;

protected:
    friend class CSingleton<CArchiveDirectionManager>;
    CArchiveDirectionManager() = default;
    ~CArchiveDirectionManager() override;

private:
    struct CachedDirectory;
    const CachedDirectory* FindLocked(uint32_t key) const;
    void ReleaseLocked();

    mutable std::mutex lock_;
    CMemory* pool_ = nullptr;
    CachedDirectory* first_ = nullptr;
    size_t count_ = 0;
};
