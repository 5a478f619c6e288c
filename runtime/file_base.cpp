/*
 * Carries out file reads, writes and deletes as small polled steps, and reads or writes
 * little-endian values in data held in memory. A Begin call closes whatever the object held,
 * stores a copy of the name and sets the first state; the step functions then move the state on
 * until the shared close step returns 1. A failing step goes through Fail, which empties the
 * object and leaves an error code behind. ReadAll, ReadRange and ReadZipAll run these steps to the
 * end in one call. The typed stream reads and writes go through Take, which checks bounds and
 * moves the cursor.
 */
#include "runtime/file_base.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "runtime/archive.h"
#include "runtime/text.h"

namespace {

CMemory* MainPool() {
    return GetMemoryPool(MemoryPool::Main);
}

// An empty or unreachable path makes stat fail and so counts as no folder. stat follows symbolic
// links, so a link to a folder passes.
bool FolderExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing file is "not found"; a path whose folder is missing is a plain open failure.
bool IsMissingFile(int error, const std::string& path) {
    // ENOENT is reported for a missing file and for a missing folder alike, so the folder is
    // looked up to tell them apart.
    return error == ENOENT && FolderExists(ParentFolder(path));
}

// EISDIR belongs here because Linux reports it when unlink is given a folder.
bool IsAccessDenied(int error) {
    return error == EACCES || error == EPERM || error == EISDIR;
}

// Opening for reading and deleting name an existing file: the causes are shared, only the
// fallback differs.
int32_t MapPathError(int error, const std::string& path, int32_t fallback) {
    // With ENOENT for "data/a", an existing "data" gives not found; without "data" neither test
    // matches and the caller's fallback is returned.
    if (IsMissingFile(error, path)) {
        return kFileErrorNotFound;
    }
    if (IsAccessDenied(error)) {
        return kFileErrorAccessDenied;
    }
    return fallback;
}

// Drives a step function to its end: 0 is "more to do", 1 finished, -1 failed.
template <typename Step>
bool RunSteps(Step step) {
    int result;
    do {
        result = step();
    } while (result == 0);
    return result == 1;
}

}  // namespace

char16_t* CopyNameToMainPool(const char16_t* name) {
    if (name == nullptr) {
        return nullptr;
    }
    // The extra unit is the terminator: a name of two units takes 3 units, or 6 bytes.
    const size_t units = WideLength(name) + 1;
    auto* copy = static_cast<char16_t*>(MainPool()->Alloc(units * sizeof(char16_t), 4));
    if (copy != nullptr) {
        std::memcpy(copy, name, units * sizeof(char16_t));
    }
    return copy;
}

std::string FilePathToHost(const char16_t* name) {
    if (name == nullptr) {
        return {};
    }
    std::string out = Utf16ToUtf8(name);
    // The host treats both separators alike for the program's own paths. A backslash byte
    // can't be part of a longer UTF-8 sequence, so swapping bytes is safe.
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

CFileBase::~CFileBase() {
    // During destruction the virtual OnClosed call inside Close reaches the base version, since
    // the derived part is already gone.
    Close(true);
}

void CFileBase::CopyName(const char16_t* name) {
    // Copy before closing: the caller may hand in this object's own name.
    char16_t* copy = CopyNameToMainPool(name);
    Close(true);
    name_ = copy;
}

// Close resets the error and the ok flag, so both are set after it. The error arrives by value,
// which lets callers pass the writer's own code even though Close abandons that writer. Name,
// buffer and stream are gone afterwards, and the state is idle.
void CFileBase::Fail(int32_t error) {
    Close(true);
    error_ = error;
    ok_ = false;
}

int CFileBase::Close(bool freeData) {
    // Data attached without a separate block is its own block, so it can go back to the pool
    // through the same path.
    if (allocation_ == nullptr && data_ != nullptr) {
        allocation_ = data_;
    }
    if (allocation_ != nullptr) {
        if (freeData && pool_ != nullptr) {
            pool_->Free(&allocation_);
        }
        // Without freeData, or without a pool, the block is only forgotten here; whoever attached
        // it or took its pointer remains responsible for it.
        allocation_ = nullptr;
        data_ = nullptr;
    }
    pool_ = nullptr;
    if (name_ != nullptr) {
        MainPool()->Free(name_);
    }
    ok_ = true;
    error_ = kFileErrorNone;
    size_ = 0;
    limit_ = 0;
    position_ = 0;
    offset_ = 0;
    busy_ = false;
    state_ = kStateIdle;
    writing_ = false;

    int result = 0;
    if (file_ != nullptr) {
        result = fclose(file_);
        file_ = nullptr;
    }
    // A write that did not reach its close step never replaces the target.
    writer_.Abandon();
    // Runs last so that a derived class resets its cursor when the size is already 0.
    OnClosed();
    return result;
}

void CFileBase::SetData(const char16_t* name, void* data, uint32_t size) {
    CopyName(name);
    // CopyName has just closed the object and cleared the pool, so this memory stays the caller's
    // until a pool is set afterwards. Null data forces the size to 0, which keeps later bounds
    // checks from passing on a null pointer.
    data_ = static_cast<uint8_t*>(data);
    size_ = data != nullptr ? size : 0;
}

// Touches no file, so it returns true even for a null name; the first ReadStep reports such
// errors. A read limit has to be set after this call, because it is cleared here.
bool CFileBase::BeginRead(const char16_t* name, CMemory* pool, uint32_t alignment, int64_t offset) {
    CopyName(name);
    pool_ = pool;
    alignment_ = alignment;
    offset_ = offset;
    allocation_ = nullptr;
    data_ = nullptr;
    limit_ = 0;
    state_ = kStateOpenRead;
    busy_ = true;
    return true;
}

int CFileBase::StepOpenRead(uint32_t allocationSize) {
    if (name_ == nullptr) {
        Fail(kFileErrorOpen);
        return -1;
    }
    const std::string path = FilePathToHost(name_);
    FILE* file = fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        // errno is saved at once because the folder lookup in MapPathError makes a system call
        // that can change it.
        const int error = errno;
        Fail(MapPathError(error, path, kFileErrorOpen));
        return -1;
    }
    // Stored before any further check so that Fail closes the stream on each of the error paths
    // below.
    file_ = file;
    struct stat info {};
    // Opening a folder for reading can succeed on Linux, so the type is checked on the open
    // stream.
    if (fstat(fileno(file_), &info) == 0 && S_ISDIR(info.st_mode)) {
        // A folder is not a file the program may read.
        Fail(kFileErrorAccessDenied);
        return -1;
    }
    if (fseeko(file_, 0, SEEK_END) != 0) {
        Fail(kFileErrorSeek);
        return -1;
    }
    const off_t end = ftello(file_);
    if (end < 0 || fseeko(file_, 0, SEEK_SET) != 0) {
        Fail(kFileErrorSeek);
        return -1;
    }
    size_ = static_cast<uint32_t>(static_cast<uint64_t>(end) & 0xFFFFFFFFu);
    // The size becomes the smaller of file and limit: a limit of 100 on a 60-byte file leaves 60,
    // and the read state later notices the shortfall.
    if (limit_ != 0 && limit_ < size_) {
        size_ = limit_;
    }
    if (allocationSize == kWholeFile) {
        allocationSize = size_;
    }
    // Never read more than the buffer holds.
    if (allocationSize < size_) {
        size_ = allocationSize;
    }
    void* block = nullptr;
    // An empty file read with kWholeFile asks for 0 bytes, gets no block and ends with the same
    // out-of-memory error as a refused allocation or a null pool.
    if (pool_ != nullptr && allocationSize != 0) {
        block = pool_->Alloc(allocationSize, alignment_ == 0 ? 4 : alignment_);
    }
    if (block == nullptr) {
        Fail(kFileErrorOutOfMemory);
        return -1;
    }
    allocation_ = block;
    data_ = static_cast<uint8_t*>(block);
    state_ = kStateSeek;
    return 0;
}

// Each call handles one state. A 10-byte file with a chunk size of 4 takes six calls: open, seek,
// reads of 4, 4 and 2 bytes, then close, which returns 1.
int CFileBase::ReadStep(uint32_t allocationSize, uint32_t chunkSize) {
    switch (state_) {
        case kStateOpenRead:
            return StepOpenRead(allocationSize);
        case kStateSeek:
            if (offset_ > 0) {
                // Only the low 32 bits reach the seek, as a signed value: offsets of 2 GB
                // and more can't be reached.
                const auto low = static_cast<int32_t>(static_cast<uint32_t>(offset_));
                if (low < 0 || fseeko(file_, low, SEEK_SET) != 0) {
                    Fail(kFileErrorSeek);
                    return -1;
                }
            }
            state_ = kStateRead;
            return 0;
        case kStateRead: {
            const uint32_t remaining = size_ - position_;
            const uint32_t n = remaining < chunkSize ? remaining : chunkSize;
            // The chunk is requested as a single item, so a short read returns 0 items and fails
            // instead of passing on partial data.
            if (n == 0 || fread(data_ + position_, n, 1, file_) != 1) {
                Fail(kFileErrorRead);
                return -1;
            }
            position_ += n;
            // Comparing with the limit rather than the size makes a short file fail. With limit
            // 100 and size 60 the state stays at read after 60 bytes, and the next step finds
            // nothing left and fails.
            if (position_ >= (limit_ != 0 ? limit_ : size_)) {
                state_ = kStateClose;
            }
            return 0;
        }
        case kStateClose:
            return StepClose();
        default:
            return 0;
    }
}

// Only the pointer is kept, so the caller's data must stay valid and unchanged until the write
// step has handed them to the writer. A bad name or null data is reported by the steps, not here.
bool CFileBase::BeginWrite(const char16_t* name, const void* data, uint32_t size) {
    CopyName(name);
    // The caller's data: pool none, so nothing here ever frees it.
    data_ = static_cast<uint8_t*>(const_cast<void*>(data));
    size_ = size;
    offset_ = 0;
    state_ = kStateOpenWrite;
    busy_ = true;
    writing_ = true;
    return true;
}

int CFileBase::StepOpenWrite() {
    if (name_ == nullptr) {
        Fail(kFileErrorOpen);
        return -1;
    }
    if (!writer_.Begin(FilePathToHost(name_))) {
        Fail(writer_.GetFileError());
        return -1;
    }
    state_ = kStateWrite;
    return 0;
}

int CFileBase::WriteStep() {
    switch (state_) {
        case kStateOpenRead:
        case kStateOpenWrite:
            return StepOpenWrite();
        case kStateWrite: {
            const uint32_t n = size_ - position_;
            // A write of nothing counts as incomplete.
            if (n == 0 || data_ == nullptr) {
                Fail(kFileErrorWrite);
                return -1;
            }
            if (!writer_.Write(data_ + position_, n)) {
                Fail(writer_.GetFileError());
                return -1;
            }
            position_ += n;
            if (position_ >= size_) {
                state_ = kStateClose;
            }
            return 0;
        }
        case kStateClose:
            return StepClose();
        default:
            return 0;
    }
}

// Shared end of the three operations. A delete has neither a writer nor an open stream, so only
// the state changes. After a read the buffer, size and name stay attached for the caller.
int CFileBase::StepClose() {
    if (writing_) {
        // A failed sync, close or rename is a failed write: the target keeps its old contents.
        if (!writer_.Commit()) {
            Fail(writer_.GetFileError());
            return -1;
        }
        writing_ = false;
    } else if (file_ != nullptr) {
        fclose(file_);
        file_ = nullptr;
    }
    busy_ = false;
    state_ = kStateIdle;
    ok_ = true;
    return 1;
}

bool CFileBase::BeginDelete(const char16_t* name) {
    CopyName(name);
    state_ = kStateDelete;
    busy_ = true;
    return true;
}

// A successful delete takes two calls: the first unlinks the file and returns 0, the second
// returns 1.
int CFileBase::DeleteStep() {
    switch (state_) {
        case kStateDelete: {
            if (name_ == nullptr) {
                Fail(kFileErrorDelete);
                return -1;
            }
            const std::string path = FilePathToHost(name_);
            // unlink, not remove: a folder is never deleted as if it were a file.
            if (unlink(path.c_str()) != 0) {
                Fail(MapPathError(errno, path, kFileErrorDelete));
                return -1;
            }
            ok_ = true;
            state_ = kStateClose;
            return 0;
        }
        case kStateClose:
            return StepClose();
        default:
            return 0;
    }
}

bool CFileBase::ReadAll(const char16_t* name, CMemory* pool, uint32_t alignment) {
    BeginRead(name, pool, alignment, 0);
    return RunSteps([this] { return ReadStep(kWholeFile, kWholeFile); });
}

bool CFileBase::ReadRange(const char16_t* name, uint32_t count, CMemory* pool, uint32_t alignment,
                          int64_t offset) {
    BeginRead(name, pool, alignment, offset);
    // Set after BeginRead, which clears it. The limit makes a range that runs past the file's end
    // fail: 50 bytes at offset 80 of a 100-byte file pass the open and seek steps, then the read
    // gets only 20 and fails.
    limit_ = count;
    return RunSteps([this, count] { return ReadStep(count, count); });
}

// The raw file goes into the Temp pool and only the inflated data into the caller's pool. Both
// buffers exist until inflating is finished, then Close gives the raw one back.
bool CFileBase::ReadZipAll(const char16_t* name, CMemory* pool, uint32_t alignment) {
    if (!ReadAll(name, GetMemoryPool(MemoryPool::Temp), alignment)) {
        return false;
    }
    ZipLocalRecord record;
    const bool isZip = ReadZipLocalRecord(data_, size_, &record);
    const uint32_t uncompressed = isZip ? record.uncompressedSize : 0;
    void* buffer = nullptr;
    if (pool != nullptr && uncompressed != 0) {
        buffer = pool->Alloc(uncompressed, alignment == 0 ? 4 : alignment);
    }
    bool inflated = false;
    if (buffer != nullptr) {
        inflated = InflateZipEntry(buffer, uncompressed, data_, size_) != 0;
        if (!inflated) {
            // Clears whatever a failed inflate may have written, as this buffer stays attached to
            // the object.
            std::memset(buffer, 0, uncompressed);
        }
    }
    // Keep the caller's name: Close returns ours to the pool.
    char16_t* keptName = CopyNameToMainPool(name_);
    Close(true);
    SetData(keptName, buffer, buffer != nullptr ? uncompressed : 0);
    if (keptName != nullptr) {
        MainPool()->Free(keptName);
    }
    // Pool and block are set after SetData, whose own Close would otherwise clear them; from here
    // on the object owns the buffer.
    pool_ = buffer != nullptr ? pool : nullptr;
    allocation_ = buffer;
    // A damaged record is a failed read, not an empty success.
    return !isZip || inflated;
}

TlFileSystem& GetSaveFileSystem() {
    // Built on the first call; C++ makes that initialization happen once even with several threads
    // calling.
    static TlFileSystem fileSystem;
    return fileSystem;
}

bool TlFileStream::SetCursor(size_t offset) {
    // An offset equal to the size is allowed and means the end: with 10 bytes, 10 is accepted and
    // 11 fails.
    if (offset > GetSize()) {
        failed_ = true;
        return false;
    }
    cursor_ = offset;
    return true;
}

bool TlFileStream::Skip(size_t bytes) {
    // Compared with what remains instead of adding to the cursor, so a huge count can't wrap
    // around.
    if (bytes > GetRemaining()) {
        failed_ = true;
        return false;
    }
    cursor_ += bytes;
    return true;
}

// A failure leaves the cursor in place but the flag set. With 3 bytes left, a 4-byte take fails
// while a later 2-byte take still succeeds, so one HasFailed check at the end covers a whole run
// of accesses. Without data even a request for 0 bytes fails.
uint8_t* TlFileStream::Take(size_t bytes) {
    if (GetData() == nullptr || bytes > GetRemaining()) {
        failed_ = true;
        return nullptr;
    }
    uint8_t* at = GetData() + cursor_;
    cursor_ += bytes;
    return at;
}

uint8_t TlFileReader::ReadU8() {
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
}

uint16_t TlFileReader::ReadU16() {
    const uint8_t* p = Take(2);
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
}

uint32_t TlFileReader::ReadU32() {
    uint32_t value = 0;
    ReadU32(&value);
    return value;
}

// On failure the caller's value is left untouched; the overload above starts from 0 for that
// reason. Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more doesn't
// run into the sign bit of an int.
bool TlFileReader::ReadU32(uint32_t* value) {
    const uint8_t* p = Take(4);
    if (p == nullptr) {
        return false;
    }
    *value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
             static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return true;
}

float TlFileReader::ReadF32() {
    const uint32_t bits = ReadU32();
    float value;
    // Copies the bit pattern rather than converting the number: 0x3F800000 becomes 1.0.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

bool TlFileReader::ReadBytes(void* out, size_t bytes) {
    const uint8_t* p = Take(bytes);
    if (p == nullptr) {
        return false;
    }
    if (bytes != 0) {
        std::memcpy(out, p, bytes);
    }
    return true;
}

// For " ab cd" the leading space is skipped, "ab" is stored, the space after it is consumed and 3
// is returned, with the cursor at 4. When 0 is returned the buffer isn't terminated and must not
// be used as a string.
int TlFileReader::ReadToken(char* buffer) {
    const uint8_t* data = GetData();
    size_t length = 0;
    if (data != nullptr) {
        size_t at = GetCursor();
        const size_t end = GetSize();
        while (at < end) {
            const uint8_t c = data[at++];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                if (length > 0) {
                    break;
                }
                continue;
            }
            // Past 255 characters the token no longer fits; it is consumed but not stored.
            if (length < kTokenBufferBytes - 1) {
                buffer[length] = static_cast<char>(c);
            }
            // Counts characters that were not stored too, which is how an overlong token is
            // recognized below.
            ++length;
        }
        SetCursor(at);
    }
    if (length >= 1 && length <= kTokenBufferBytes - 1) {
        buffer[length] = 0;
        return static_cast<int>(length + 1);
    }
    return 0;
}

bool TlFileWriter::WriteU8(uint8_t value) {
    return WriteBytes(&value, 1);
}

bool TlFileWriter::WriteU16(uint16_t value) {
    // Splitting into bytes fixes the order as low byte first on any host, matching ReadU16.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return WriteBytes(bytes, sizeof(bytes));
}

bool TlFileWriter::WriteU32(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return WriteBytes(bytes, sizeof(bytes));
}

bool TlFileWriter::WriteF32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return WriteU32(bits);
}

// Take reserves the whole range before anything is copied, so a value is written completely or not
// at all. The image can't grow: its size is set when the data are attached.
bool TlFileWriter::WriteBytes(const void* bytes, size_t count) {
    uint8_t* p = Take(count);
    if (p == nullptr) {
        return false;
    }
    if (count != 0) {
        std::memcpy(p, bytes, count);
    }
    return true;
}
