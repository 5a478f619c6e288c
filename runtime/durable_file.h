#pragma once

// The one route to the disk for everything the program saves. A new version of a file is
// written whole to "<file>.tmp" beside it, synced, renamed over the file and the folder is
// synced, so a crash at any moment leaves either the old or the new version, whole. A write
// that fails before the rename removes the temporary file and leaves the old version in
// place. Failures keep the errno of the call that failed, mapped to the file error and
// result codes (runtime/file_result.h).
//
// Every system call goes through a DurableFileSystem, so tests can inject the failures a real
// disk gives (full, read-only, a folder where the file should be) even when they run as root,
// whom permission bits don't stop. One writer per file at a time.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/file_result.h"

// The folder part of a host path ("." when there is none, "/" for a file at the root).
std::string ParentFolder(const std::string& path);

// The system calls of the writer; each returns what the call of the same name does (-1 and
// errno on failure). The base class makes the host's calls.
class DurableFileSystem {
public:
    virtual ~DurableFileSystem() = default;
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual ssize_t Write(int fd, const void* data, size_t size);
    virtual int Sync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int Unlink(const char* path);
    // stat: follows links.
    virtual int Stat(const char* path, struct stat* info);
    virtual int Access(const char* path, int mode);
    virtual int ChangeMode(int fd, mode_t mode);
};

// The host's calls, for the life of the process.
DurableFileSystem& HostFileSystem();

class DurableFile {
public:
    // Where a failure happened; it decides the fallback error code.
    enum class Stage : uint8_t { kNone, kOpen, kWrite, kCommit };

    // Null: the host's calls.
    explicit DurableFile(DurableFileSystem* system = nullptr);
    // Abandons a write that was not committed.
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    void SetFileSystem(DurableFileSystem* system);

    // Starts a new version of `path` (UTF-8 host path). A link is followed: the file it names
    // is replaced. A folder, or a file the program may not write, is refused. A device or a
    // pipe can't be replaced and is written in place. False on failure.
    bool Begin(const std::string& path);
    // Appends every byte (short and interrupted writes are continued). False on failure, and
    // the write is abandoned.
    bool Write(const void* data, size_t size);
    // Makes the new version the file. Once the rename is done the write counts as made: a
    // failed folder sync can't bring the old version back and is not reported.
    bool Commit();
    // Drops the new version; the file stays as it was. Nothing happens when no write is open.
    void Abandon();

    bool IsOpen() const { return fd_ >= 0; }
    Stage GetFailedStage() const { return failedStage_; }
    int GetFailedErrno() const { return failedErrno_; }
    // The error code of the last failure (FileError), 0 when none.
    int32_t GetFileError() const;
    int32_t GetResultCode() const { return FileResultForError(GetFileError()); }
    // The file that is being written, empty when none or when written in place.
    const std::string& GetTemporaryPath() const { return temporaryPath_; }

    // The error code for a failed call of `stage` with `error` (errno).
    static int32_t FileErrorFor(Stage stage, int error);

private:
    bool Fail(Stage stage, int error);

    DurableFileSystem* system_;
    int fd_ = -1;
    std::string targetPath_;
    std::string temporaryPath_;
    Stage failedStage_ = Stage::kNone;
    int failedErrno_ = 0;
};

// Writes `size` bytes as the whole new contents of `path` through a DurableFile (null: the
// host's calls). Returns the result code: 0 success, or 1, 7, 8, 10, 14.
int32_t WriteFileDurably(const std::string& path, const void* data, size_t size,
                         DurableFileSystem* system = nullptr);

// "<path>.tmp": where a new version of `path` is written. Readers never open such a name.
std::string DurableTemporaryPath(const std::string& path);
