#pragma once

// A list of file requests served on demand. Start-up uses the process-wide loader to read
// the texture archive "resource/002" whole on the game thread; the image stays in memory
// until Stop at shutdown.

#include <cstddef>
#include <cstdint>

#include "runtime/file_base.h"
#include "runtime/singleton.h"

class CMemory;
class CThreadSingle;

enum FileRequestType : int32_t {
    kFileRequestReadAll = 0,
    kFileRequestReadZipAll = 1,
    kFileRequestArchiveEntry = 2,
    kFileRequestArchiveZipEntry = 3,
};

// One request; the file object and the names live in the Main pool.
struct FileRequest {
    CMemory* pool = nullptr;
    CArcFile* file = nullptr;
    char16_t* name = nullptr;
    char16_t* entryName = nullptr;
    int32_t reserved = -1;
    int32_t type = kFileRequestReadAll;
    uint32_t alignment = 128;

    // Closes the file object (its data go back to the request's pool) and returns the file
    // object and the names to the Main pool.
    void Release();
};

class CFileLoader {
public:
    // The archive read whole at start-up.
    static constexpr const char16_t* kArchivePath = u"resource/002";

    CFileLoader() = default;
    virtual ~CFileLoader();
    CFileLoader(const CFileLoader&) = delete;
    CFileLoader& operator=(const CFileLoader&) = delete;

    // Stop, then a fresh (never started) thread body and an empty request list.
    void Start();
    // Drops the body and every request (last first), then the list.
    void Stop();

    // Queues "resource/002" to be read whole into `pool`, unless a request names it already.
    // False when the request could not be made (no list, or the Main pool refused).
    bool AddArchive(CMemory* pool);
    // Appends a request of any type; false when it could not be made.
    bool AddRequest(const char16_t* name, const char16_t* entryName, FileRequestType type,
                    CMemory* pool, uint32_t alignment);

    // Reads every request whose file object has no data yet, on the calling thread.
    // Failures leave the request without data.
    void Service();

    // The file object of the request named "resource/002" (exact comparison), or null.
    CArcFile* GetArchiveFile() const;
    const uint8_t* GetArchiveData() const;
    uint32_t GetArchiveSize() const;

    size_t GetRequestCount() const { return count_; }
    const FileRequest* GetRequest(size_t index) const {
        return index < count_ ? &requests_[index] : nullptr;
    }
    bool IsStarted() const { return requests_ != nullptr; }

private:
    const FileRequest* FindRequest(const char16_t* name) const;

    FileRequest* requests_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
    CThreadSingle* thread_ = nullptr;
};

// The process-wide file loader.
class CResourceLoader : public CSingleton<CResourceLoader>, public CFileLoader {
protected:
    friend class CSingleton<CResourceLoader>;
    CResourceLoader() = default;
    ~CResourceLoader() override = default;
};
