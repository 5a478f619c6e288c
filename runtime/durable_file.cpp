#include "runtime/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// errno of a call that failed without setting one, so a failure is never a success.
int ErrnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

}  // namespace

std::string ParentFolder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

// ---- Host calls ----

int DurableFileSystem::Open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
ssize_t DurableFileSystem::Write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}
int DurableFileSystem::Sync(int fd) {
    return ::fsync(fd);
}
int DurableFileSystem::Close(int fd) {
    return ::close(fd);
}
int DurableFileSystem::Rename(const char* from, const char* to) {
    return ::rename(from, to);
}
int DurableFileSystem::Unlink(const char* path) {
    return ::unlink(path);
}
int DurableFileSystem::Stat(const char* path, struct stat* info) {
    return ::stat(path, info);
}
int DurableFileSystem::Access(const char* path, int mode) {
    return ::access(path, mode);
}
int DurableFileSystem::ChangeMode(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

DurableFileSystem& HostFileSystem() {
    static DurableFileSystem host;
    return host;
}

std::string DurableTemporaryPath(const std::string& path) {
    return path + ".tmp";
}

// ---- Writer ----

DurableFile::DurableFile(DurableFileSystem* system)
    : system_(system != nullptr ? system : &HostFileSystem()) {}

DurableFile::~DurableFile() {
    Abandon();
}

void DurableFile::SetFileSystem(DurableFileSystem* system) {
    Abandon();
    system_ = system != nullptr ? system : &HostFileSystem();
}

int32_t DurableFile::FileErrorFor(Stage stage, int error) {
    if (stage == Stage::kNone) {
        return kFileErrorNone;
    }
    switch (error) {
        case EACCES:
        case EPERM:
        case EISDIR:
            return kFileErrorAccessDenied;
        case EROFS:
            return kFileErrorWriteProtected;
        case ENOMEM:
            return kFileErrorOutOfMemory;
        default:
            // A file that can't be created can't be opened; anything later (a full disk, an
            // I/O error) is a failed write.
            return stage == Stage::kOpen ? kFileErrorOpen : kFileErrorWrite;
    }
}

int32_t DurableFile::GetFileError() const {
    return FileErrorFor(failedStage_, failedErrno_);
}

bool DurableFile::Fail(Stage stage, int error) {
    Abandon();
    failedStage_ = stage;
    failedErrno_ = error;
    return false;
}

void DurableFile::Abandon() {
    if (fd_ >= 0) {
        (void)system_->Close(fd_);
        fd_ = -1;
    }
    if (!temporaryPath_.empty()) {
        (void)system_->Unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
    targetPath_.clear();
}

bool DurableFile::Begin(const std::string& path) {
    Abandon();
    failedStage_ = Stage::kNone;
    failedErrno_ = 0;
    if (path.empty()) {
        return Fail(Stage::kOpen, ENOENT);
    }

    std::string target = path;
    // Replace the file a link names, not the link: the link is the user's to keep.
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        target = resolved;
        free(resolved);
    }
    struct stat info {};
    errno = 0;
    const bool exists = system_->Stat(target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) {
        return Fail(Stage::kOpen, ErrnoOr(EIO));
    }
    if (exists && S_ISDIR(info.st_mode)) {
        return Fail(Stage::kOpen, EISDIR);
    }
    // A file the program may not write stays refused, although its folder would let a
    // replacement be renamed over it.
    errno = 0;
    if (exists && system_->Access(target.c_str(), W_OK) != 0) {
        return Fail(Stage::kOpen, ErrnoOr(EACCES));
    }

    if (exists && !S_ISREG(info.st_mode)) {
        // Devices and pipes can't be replaced; they take the bytes where they are.
        errno = 0;
        const int fd = system_->Open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC, 0);
        if (fd < 0) {
            return Fail(Stage::kOpen, ErrnoOr(EIO));
        }
        fd_ = fd;
        targetPath_ = std::move(target);
        return true;
    }

    std::string temporary = DurableTemporaryPath(target);
    // What a crash left behind is only a version that never became the file.
    (void)system_->Unlink(temporary.c_str());
    errno = 0;
    const int fd = system_->Open(temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return Fail(Stage::kOpen, ErrnoOr(EIO));
    }
    fd_ = fd;
    temporaryPath_ = std::move(temporary);
    targetPath_ = std::move(target);
    if (exists) {
        // Best effort: the new version keeps the permissions of the one it replaces.
        (void)system_->ChangeMode(fd_, info.st_mode & 07777);
    }
    return true;
}

bool DurableFile::Write(const void* data, size_t size) {
    if (fd_ < 0) {
        return Fail(Stage::kWrite, EBADF);
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        errno = 0;
        const ssize_t n = system_->Write(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that takes nothing makes no progress: the device is full.
            return Fail(Stage::kWrite, n == 0 ? ENOSPC : ErrnoOr(EIO));
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool DurableFile::Commit() {
    if (fd_ < 0) {
        return Fail(Stage::kCommit, EBADF);
    }
    const bool inPlace = temporaryPath_.empty();
    // Every byte must be on the disk before the old version goes.
    errno = 0;
    if (!inPlace && system_->Sync(fd_) != 0) {
        return Fail(Stage::kCommit, ErrnoOr(EIO));
    }
    const int fd = fd_;
    fd_ = -1;
    errno = 0;
    if (system_->Close(fd) != 0) {
        return Fail(Stage::kCommit, ErrnoOr(EIO));
    }
    if (inPlace) {
        targetPath_.clear();
        return true;
    }
    errno = 0;
    if (system_->Rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) {
        return Fail(Stage::kCommit, ErrnoOr(EIO));
    }
    temporaryPath_.clear();
    // The rename is durable only once the folder is.
    const std::string folder = ParentFolder(targetPath_);
    const int dir = system_->Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir >= 0) {
        (void)system_->Sync(dir);
        (void)system_->Close(dir);
    }
    targetPath_.clear();
    return true;
}

int32_t WriteFileDurably(const std::string& path, const void* data, size_t size,
                         DurableFileSystem* system) {
    DurableFile file(system);
    if (!file.Begin(path) || !file.Write(data, size) || !file.Commit()) {
        return file.GetResultCode();
    }
    return kFileResultSuccess;
}
