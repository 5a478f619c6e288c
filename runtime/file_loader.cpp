/*
 * Keeps a growing array of file requests and reads them synchronously when Service is called.
 * Start must come first, as requests are refused without a list; AddRequest then gives each
 * request its own file object and name copies, and Service fills those objects with data. The
 * archive getters look the request up by its path and return nothing useful until Service has read
 * it. Stop releases all requests together with their data, so pointers to that data end there.
 */
#include "runtime/file_loader.h"

#include <new>

#include "runtime/memory.h"
#include "runtime/text.h"
#include "runtime/thread.h"

namespace {

CMemory* MainPool() {
    return GetMemoryPool(MemoryPool::Main);
}

// Request names are compared exactly (case-sensitive).
bool SameName(const char16_t* a, const char16_t* b) {
    return a != nullptr && b != nullptr && CompareWide(a, b) == 0;
}

}  // namespace

// The struct has no destructor that frees anything, so this must be called once for each request
// that owns its pointers. The file is closed while its pool is still in use, so that pool has to
// outlive the request.
void FileRequest::Release() {
    if (file != nullptr) {
        file->Close(true);
        DeleteInPool(MemoryPool::Main, file);
    }
    if (name != nullptr) {
        MainPool()->Free(name);
    }
    if (entryName != nullptr) {
        MainPool()->Free(entryName);
    }
    pool = nullptr;
    reserved = -1;
    type = kFileRequestReadAll;
    alignment = 128;
}

CFileLoader::~CFileLoader() {
    Stop();
}

void CFileLoader::Start() {
    Stop();
    thread_ = NewInPool<CThreadSingle>(MemoryPool::Main);
    if (requests_ == nullptr) {
        // Must be above 0, because AddRequest grows the list by doubling.
        constexpr size_t kInitialCapacity = 4;
        requests_ = static_cast<FileRequest*>(
            MainPool()->Alloc(sizeof(FileRequest) * kInitialCapacity, alignof(FileRequest)));
        // If the pool refuses, the list stays null and AddRequest turns requests down.
        if (requests_ != nullptr) {
            capacity_ = kInitialCapacity;
            count_ = 0;
        }
    }
}

void CFileLoader::Stop() {
    if (thread_ != nullptr) {
        // The body is never started, so this returns at once.
        thread_->Stop();
        DeleteInPool(MemoryPool::Main, thread_);
    }
    while (count_ > 0) {
        --count_;
        requests_[count_].Release();
        // The elements were built by placement new in raw pool memory, so their destructor is
        // called by hand before the array is freed.
        requests_[count_].~FileRequest();
    }
    if (requests_ != nullptr) {
        MainPool()->Free(requests_);
    }
    capacity_ = 0;
}

bool CFileLoader::AddRequest(const char16_t* name, const char16_t* entryName, FileRequestType type,
                             CMemory* pool, uint32_t alignment) {
    if (requests_ == nullptr || name == nullptr) {
        return false;
    }
    // Room is made before the request is built, so a refused allocation leaves nothing to undo.
    // The fifth request grows the list from 4 to 8.
    if (count_ == capacity_) {
        const size_t grown = capacity_ * 2;
        auto* larger = static_cast<FileRequest*>(
            MainPool()->Alloc(sizeof(FileRequest) * grown, alignof(FileRequest)));
        if (larger == nullptr) {
            return false;
        }
        // Copying hands over the plain pointers, so the old elements are destroyed without
        // Release, which would free what the new ones now use. FileRequest pointers obtained
        // earlier become invalid, while the file objects stay where they are.
        for (size_t i = 0; i < count_; ++i) {
            ::new (&larger[i]) FileRequest(requests_[i]);
            requests_[i].~FileRequest();
        }
        MainPool()->Free(requests_);
        requests_ = larger;
        capacity_ = grown;
    }
    FileRequest request;
    request.pool = pool;
    request.file = NewInPool<CArcFile>(MemoryPool::Main);
    request.name = CopyNameToMainPool(name);
    request.entryName = CopyNameToMainPool(entryName);
    request.type = type;
    request.alignment = alignment;
    // A null entry name is valid and copies to null; only a given name whose copy is null counts
    // as a failure. Release cleans up whatever part was obtained.
    if (request.file == nullptr || request.name == nullptr ||
        (entryName != nullptr && request.entryName == nullptr)) {
        request.Release();
        return false;
    }
    ::new (&requests_[count_]) FileRequest(request);
    ++count_;
    return true;
}

bool CFileLoader::AddArchive(CMemory* pool) {
    // Matches by name alone: an existing request keeps its own type, pool and alignment, and the
    // pool passed now is ignored.
    if (FindRequest(kArchivePath) != nullptr) {
        return true;
    }
    return AddRequest(kArchivePath, nullptr, kFileRequestReadAll, pool, 128);
}

void CFileLoader::Service() {
    for (size_t i = 0; i < count_; ++i) {
        FileRequest& request = requests_[i];
        CArcFile* file = request.file;
        // Data mark a request as served. One whose read left no data is therefore tried again on
        // the next call, while a damaged ZIP record that kept its buffer is not.
        if (file == nullptr || file->GetData() != nullptr) {
            continue;
        }
        // Each call runs to completion on this thread and its result is dropped; whether data are
        // attached tells the outcome.
        switch (request.type) {
            case kFileRequestReadAll:
                file->ReadAll(request.name, request.pool, request.alignment);
                break;
            case kFileRequestReadZipAll:
                file->ReadZipAll(request.name, request.pool, request.alignment);
                break;
            case kFileRequestArchiveEntry:
                file->ReadArchiveEntry(request.name, request.entryName, request.pool,
                                       request.alignment);
                break;
            case kFileRequestArchiveZipEntry:
                file->ReadArchiveZipEntry(request.name, request.entryName, request.pool,
                                          request.alignment);
                break;
            default:
                break;
        }
    }
}

// Returns the first match in the order of adding. The pointer leads into the array, so it holds
// only until the list grows or is stopped.
const FileRequest* CFileLoader::FindRequest(const char16_t* name) const {
    for (size_t i = 0; i < count_; ++i) {
        if (SameName(requests_[i].name, name)) {
            return &requests_[i];
        }
    }
    return nullptr;
}

// Can return a file object that has no data yet, so a non-null result doesn't mean the archive was
// read.
CArcFile* CFileLoader::GetArchiveFile() const {
    const FileRequest* request = FindRequest(kArchivePath);
    return request != nullptr ? request->file : nullptr;
}

const uint8_t* CFileLoader::GetArchiveData() const {
    const CArcFile* file = GetArchiveFile();
    return file != nullptr ? file->GetData() : nullptr;
}

uint32_t CFileLoader::GetArchiveSize() const {
    const CArcFile* file = GetArchiveFile();
    // Tied to the data pointer, so a size above 0 comes only with data present.
    return file != nullptr && file->GetData() != nullptr ? file->GetSize() : 0;
}
