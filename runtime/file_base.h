#pragma once

// The engine's file object: every read, write and delete goes through a polled state
// machine. A caller begins an operation and calls the matching step until it reports done
// (1) or failed (-1); each step does one bounded piece of work. Reads allocate one buffer
// from a memory pool; failures are kept as a small error code and mapped to the game's
// result codes. A file object is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/durable_file.h"
#include "runtime/file_result.h"
#include "runtime/memory.h"

class CFileBase : public CMemoryMain {
public:
    enum State : uint8_t {
        kStateIdle = 0,
        kStateOpenRead = 1,
        kStateOpenWrite = 2,
        kStateSeek = 3,
        kStateRead = 4,
        kStateWrite = 5,
        kStateDelete = 6,
        kStateClose = 7,
    };

    // ReadStep's "the file size" / "everything in one read".
    static constexpr uint32_t kWholeFile = 0xFFFFFFFFu;

    CFileBase() = default;
    virtual ~CFileBase();
    CFileBase(const CFileBase&) = delete;
    CFileBase& operator=(const CFileBase&) = delete;

    // Prepares a read of `name` into a buffer from `pool` (null: the object owns no buffer and
    // the read fails for want of one). A negative offset, or 0, reads from the start; only
    // the offset's low 32 bits reach the seek, as a signed value.
    bool BeginRead(const char16_t* name, CMemory* pool, uint32_t alignment, int64_t offset);
    // One step of a read: 0 continue, 1 done, -1 failed. allocationSize kWholeFile means the
    // file size; chunkSize kWholeFile means everything in one read.
    int ReadStep(uint32_t allocationSize, uint32_t chunkSize);

    // Prepares writing `size` bytes of the caller's data (not owned by the object).
    bool BeginWrite(const char16_t* name, const void* data, uint32_t size);
    // The target is replaced only once every byte is on disk (runtime/durable_file.h): a
    // failed or abandoned write leaves it as it was.
    int WriteStep();

    bool BeginDelete(const char16_t* name);
    int DeleteStep();

    // Resets the object; with freeData the buffer goes back to its pool. Returns the
    // runtime's close result (0 when no stream was open). An unfinished write leaves the
    // target as it was.
    int Close(bool freeData);

    // Attaches data and a size under a copy of the name; the object owns nothing until the
    // caller sets a pool (SetPool).
    void SetData(const char16_t* name, void* data, uint32_t size);
    void SetPool(CMemory* pool) { pool_ = pool; }
    // The block to free when it differs from the data pointer (data aligned by hand).
    void SetAllocation(void* allocation) { allocation_ = allocation; }

    bool ReadAll(const char16_t* name, CMemory* pool, uint32_t alignment);
    // Reads exactly `count` bytes from `offset`; the range must lie wholly inside the file.
    bool ReadRange(const char16_t* name, uint32_t count, CMemory* pool, uint32_t alignment,
                   int64_t offset);
    // Reads the whole file and, when it is a ZIP local-file record, inflates it into a buffer
    // of `pool`. A file that is not such a record gives true with no data; a damaged record
    // gives false (the inflated buffer stays attached).
    bool ReadZipAll(const char16_t* name, CMemory* pool, uint32_t alignment);

    // The entry `entryName` of the archive at `archivePath` as stored. On failure this
    // object keeps its earlier state. (runtime/archive.cpp)
    bool ReadArchiveEntry(const char16_t* archivePath, const char16_t* entryName, CMemory* pool,
                          uint32_t alignment);
    // The same, inflating an entry stored as a ZIP local-file record. A damaged record gives
    // false with the buffer still attached; a failed allocation gives false with no data.
    bool ReadArchiveZipEntry(const char16_t* archivePath, const char16_t* entryName, CMemory* pool,
                             uint32_t alignment);

    // The result code of the held error; read it before Close, which clears the error.
    int32_t GetResultCode() const { return ResultCodeForError(error_); }
    static int32_t ResultCodeForError(int32_t error) { return FileResultForError(error); }

    // The system calls writes go through (null: the host's); tests inject failures here.
    void SetFileSystem(DurableFileSystem* system) { writer_.SetFileSystem(system); }

    uint8_t* GetData() const { return data_; }
    uint32_t GetSize() const { return size_; }
    uint32_t GetPosition() const { return position_; }
    int32_t GetError() const { return error_; }
    bool IsOk() const { return ok_; }
    bool IsBusy() const { return busy_; }
    State GetState() const { return state_; }
    const char16_t* GetName() const { return name_; }
    CMemory* GetPool() const { return pool_; }
    void* GetAllocation() const { return allocation_; }

protected:
    // Called at the end of every Close, so that derived cursors start over.
    virtual void OnClosed() {}

private:
    void CopyName(const char16_t* name);
    void Fail(int32_t error);
    int StepOpenRead(uint32_t allocationSize);
    int StepOpenWrite();
    int StepClose();

    int64_t offset_ = 0;
    FILE* file_ = nullptr;
    bool ok_ = true;
    int32_t error_ = kFileErrorNone;
    void* allocation_ = nullptr;
    uint8_t* data_ = nullptr;
    CMemory* pool_ = nullptr;
    char16_t* name_ = nullptr;
    uint32_t size_ = 0;
    uint32_t limit_ = 0;
    uint32_t position_ = 0;
    uint32_t alignment_ = 0;
    bool busy_ = false;
    State state_ = kStateIdle;
    bool writing_ = false;
    DurableFile writer_;
};

// The file object of archive files and archive entries; it adds nothing.
class CArcFile : public CFileBase {};

// A file object with a cursor over its data, used to parse and build file images.
// The cursor is an offset into the data and never leaves [0, size].
class TlFileStream : public CArcFile {
public:
    size_t GetCursor() const { return cursor_; }
    // False (cursor unchanged) past the end of the data.
    bool SetCursor(size_t offset);
    bool Skip(size_t bytes);
    size_t GetRemaining() const { return GetSize() - cursor_; }
    // The data at the cursor (null without data).
    const uint8_t* GetCursorPointer() const { return GetData() ? GetData() + cursor_ : nullptr; }
    // True once an access ran past the end of the data (until the next Close).
    bool HasFailed() const { return failed_; }

protected:
    void OnClosed() override {
        cursor_ = 0;
        failed_ = false;
    }
    // Reserves `bytes` at the cursor: the position, or null (and the failed flag) when the
    // data end first.
    uint8_t* Take(size_t bytes);

private:
    size_t cursor_ = 0;
    bool failed_ = false;
};

// Reads an image from front to back. Reads past the end fail: the value is 0, the cursor
// stays, and HasFailed() turns true.
class TlFileReader : public TlFileStream {
public:
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    int32_t ReadS32() { return static_cast<int32_t>(ReadU32()); }
    float ReadF32();
    bool ReadU32(uint32_t* value);
    // Copies `bytes` bytes; false (nothing copied) when fewer remain.
    bool ReadBytes(void* out, size_t bytes);

    // Copies the next whitespace-delimited token (space, tab, CR, LF) into buffer, which
    // holds 256 bytes, NUL-terminated. Returns its length + 1, or 0 when no token is left or
    // the token has 256 characters or more (nothing is written past the buffer).
    int ReadToken(char* buffer);
    static constexpr size_t kTokenBufferBytes = 256;
};

// Fills an image through the cursor. Writes past the end fail and write nothing.
class TlFileWriter : public TlFileStream {
public:
    bool WriteU8(uint8_t value);
    bool WriteU16(uint16_t value);
    bool WriteU32(uint32_t value);
    bool WriteF32(float value);
    bool WriteBytes(const void* bytes, size_t count);
};

// The save-data file object: one extra word, written by the boot screen, that tells whether
// the folder "data" existed at start-up (0) or had to be created (1).
class TlFileSystem : public CFileBase {
public:
    int32_t GetFolderState() const { return folderState_; }
    void SetFolderState(int32_t state) { folderState_ = state; }

private:
    int32_t folderState_ = 0;
};

// The program's one save-data file object.
TlFileSystem& GetSaveFileSystem();

// A copy of a NUL-terminated UTF-16 name in the Main pool, where file objects and file
// requests keep their names; null for a null name or when the pool refuses.
char16_t* CopyNameToMainPool(const char16_t* name);

// The host path (UTF-8) of a UTF-16 file name: a backslash separates folders like "/", and
// unpaired surrogates become U+FFFD.
std::string FilePathToHost(const char16_t* name);
