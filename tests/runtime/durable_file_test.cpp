/*
 * Checks that replacing a file is all or nothing: the new data goes to a temporary file that is
 * synced, closed and renamed over the old one, after which the folder is synced. DurableFile does
 * this in the steps Begin, Write and Commit, and WriteFileDurably does it in one call. Both take a
 * file system object, so the tests pass one that forwards to the real calls, logs them and can
 * make a chosen call fail with a chosen errno. After a failure the tests look at the error codes,
 * the old contents and the list of names left in the folder.
 */
#include "runtime/durable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace fs = std::filesystem;

// A directory iterator gives names in no particular order, so they are sorted to compare equal
// with a fixed list.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The host's calls, with one call made to fail the way a real disk fails it, and a log of
// what was called. Failures come from here, not from permission bits, so they hold for root.
class FaultyFileSystem : public DurableFileSystem {
public:
    // kNone matches no call, so an object on which FailAt was not called fails nothing.
    enum class Call { kNone, kOpen, kWrite, kSync, kClose, kRename, kStat, kAccess };

    // Occurrences are counted from 1 within one kind of call: FailAt(Call::kSync, EIO, 2) lets the
    // first fsync through and fails the second.
    void FailAt(Call call, int error, int occurrence = 1) {
        failCall_ = call;
        failErrno_ = error;
        failOccurrence_ = occurrence;
    }

    int Open(const char* path, int flags, mode_t mode) override {
        // Logged before the fault is applied, so a refused call shows up too. The bare file name
        // keeps the log independent of where the temporary folder lies.
        log.push_back("open " + fs::path(path).filename().string());
        if (Fails(Call::kOpen)) {
            return -1;
        }
        return DurableFileSystem::Open(path, flags, mode);
    }
    // The faults are tried in a fixed order: the chosen errno, then one EINTR, then a write that
    // takes nothing. Otherwise the real write runs with its size cut to writeLimit, which produces
    // short writes.
    ssize_t Write(int fd, const void* data, size_t size) override {
        log.push_back("write");
        if (Fails(Call::kWrite)) {
            return -1;
        }
        if (interruptOnce) {
            interruptOnce = false;
            errno = EINTR;
            return -1;
        }
        if (writeZero) {
            return 0;
        }
        return DurableFileSystem::Write(fd, data, size < writeLimit ? size : writeLimit);
    }
    int Sync(int fd) override {
        log.push_back("fsync");
        return Fails(Call::kSync) ? -1 : DurableFileSystem::Sync(fd);
    }
    int Close(int fd) override {
        log.push_back("close");
        // The real close comes first so that the descriptor does not leak and so that its own
        // errno can't overwrite the one Fails sets afterwards.
        const int result = DurableFileSystem::Close(fd);
        // The descriptor goes either way, as a failed close of the system leaves it.
        return Fails(Call::kClose) ? -1 : result;
    }
    int Rename(const char* from, const char* to) override {
        log.push_back("rename " + fs::path(from).filename().string() + " " +
                      fs::path(to).filename().string());
        return Fails(Call::kRename) ? -1 : DurableFileSystem::Rename(from, to);
    }
    // Stat and Access are not logged. The log therefore lists just the calls that open, write,
    // sync, close or rename, and an empty log means that nothing was created.
    int Stat(const char* path, struct stat* info) override {
        return Fails(Call::kStat) ? -1 : DurableFileSystem::Stat(path, info);
    }
    int Access(const char* path, int mode) override {
        return Fails(Call::kAccess) ? -1 : DurableFileSystem::Access(path, mode);
    }

    std::vector<std::string> log;
    size_t writeLimit = SIZE_MAX;
    bool interruptOnce = false;
    bool writeZero = false;

private:
    // The counter drops only on calls of the chosen kind and the fault fires when it reaches zero.
    // Later calls take it below zero and pass, so one FailAt gives one failure. errno is set last,
    // right before the caller returns -1.
    bool Fails(Call call) {
        if (call != failCall_ || --failOccurrence_ != 0) {
            return false;
        }
        errno = failErrno_;
        return true;
    }

    Call failCall_ = Call::kNone;
    int failErrno_ = 0;
    int failOccurrence_ = 0;
};

using Call = FaultyFileSystem::Call;

class DurableFileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    testsupport::TempDir dir_;
    // GoogleTest builds a new fixture for each test, so the log starts empty and no fault carries
    // over.
    FaultyFileSystem system_;
};

TEST_F(DurableFileTest, ANewVersionIsSyncedBeforeItReplacesTheFileAndTheFolderAfter) {
    WriteFile(dir_ / "save", "old");
    // Mode 0640 is set on purpose so that the check below can tell a copied mode from the default
    // of a newly created file.
    fs::permissions(dir_ / "save",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(WriteFileDurably(Path("save"), "new version", 11, &system_), kFileResultSuccess);
    EXPECT_EQ(ReadFile(dir_ / "save"), "new version");
    EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"save"});
    EXPECT_EQ(fs::status(dir_ / "save").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string folder = dir_.path().filename().string();
    // The order is the guarantee. With the rename before the first fsync, a crash could leave the
    // name pointing at data that never reached the disk; without the folder's fsync, the rename
    // itself could be lost.
    EXPECT_EQ(system_.log, (std::vector<std::string>{"open save.tmp", "write", "fsync", "close",
                                                     "rename save.tmp save", "open " + folder,
                                                     "fsync", "close"}));
}

TEST_F(DurableFileTest, AnEmptyFileIsAVersionToo) {
    WriteFile(dir_ / "store", "old");
    // A null pointer is accepted when the size is zero, and the old contents are still replaced.
    EXPECT_EQ(WriteFileDurably(Path("store"), nullptr, 0, &system_), kFileResultSuccess);
    EXPECT_TRUE(fs::exists(dir_ / "store"));
    EXPECT_EQ(fs::file_size(dir_ / "store"), 0u);
}

// Every failure a disk can give keeps the old version whole and leaves no temporary file.
TEST_F(DurableFileTest, FailuresKeepTheOldVersionAndMapToResultCodes) {
    struct Case {
        const char* what;
        Call call;
        int error;
        int32_t fileError;
        int32_t result;
    };
    // The code depends on the failing call as well as on errno: ENOSPC gives 1 when opening but 14
    // when writing or syncing. EROFS gives 7 wherever it appears here.
    const Case cases[] = {
        {"read-only folder", Call::kOpen, EROFS, kFileErrorWriteProtected, 7},
        {"folder not writable", Call::kOpen, EACCES, kFileErrorAccessDenied, 8},
        {"no memory to open", Call::kOpen, ENOMEM, kFileErrorOutOfMemory, 10},
        {"no inode left", Call::kOpen, ENOSPC, kFileErrorOpen, 1},
        {"full disk", Call::kWrite, ENOSPC, kFileErrorWrite, 14},
        {"quota", Call::kWrite, EDQUOT, kFileErrorWrite, 14},
        {"device error", Call::kWrite, EIO, kFileErrorWrite, 14},
        {"remounted read-only", Call::kWrite, EROFS, kFileErrorWriteProtected, 7},
        {"sync fails", Call::kSync, EIO, kFileErrorWrite, 14},
        {"sync finds the disk full", Call::kSync, ENOSPC, kFileErrorWrite, 14},
        {"close reports a late error", Call::kClose, EIO, kFileErrorWrite, 14},
        {"rename refused", Call::kRename, EACCES, kFileErrorAccessDenied, 8},
        {"rename on a read-only folder", Call::kRename, EROFS, kFileErrorWriteProtected, 7},
        {"rename across devices", Call::kRename, EXDEV, kFileErrorWrite, 14},
        {"file cannot be looked at", Call::kStat, EACCES, kFileErrorAccessDenied, 8},
        {"file not writable", Call::kAccess, EACCES, kFileErrorAccessDenied, 8},
        {"file on a read-only disk", Call::kAccess, EROFS, kFileErrorWriteProtected, 7},
    };
    const std::string data(4096, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir_ / "system", "old settings");
        FaultyFileSystem system;
        system.FailAt(c.call, c.error);
        DurableFile file(&system);
        // The chain stops at the first step that returns false, so the same three calls serve
        // every case, wherever its fault strikes.
        const bool made =
            file.Begin(Path("system")) && file.Write(data.data(), data.size()) && file.Commit();
        EXPECT_FALSE(made);
        // The errno of the failing call has to survive the clean-up that removes the temporary
        // file.
        EXPECT_EQ(file.GetFailedErrno(), c.error);
        EXPECT_EQ(file.GetFileError(), c.fileError);
        EXPECT_EQ(file.GetResultCode(), c.result);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(ReadFile(dir_ / "system"), "old settings");
        // The file object still exists here, so the temporary file was removed by the failing step
        // itself and not by the destructor.
        EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"system"});

        // A new object is needed because the first one has used up its single failure.
        FaultyFileSystem again;
        again.FailAt(c.call, c.error);
        EXPECT_EQ(WriteFileDurably(Path("system"), data.data(), data.size(), &again), c.result);
    }
}

TEST_F(DurableFileTest, AFolderInPlaceOfTheFileIsRefusedAndLeftAlone) {
    fs::create_directory(dir_ / "savelist");
    WriteFile(dir_ / "savelist" / "inside", "x");
    DurableFile file(&system_);
    // The target is examined before anything is opened, which is why the log stays empty.
    EXPECT_FALSE(file.Begin(Path("savelist")));
    EXPECT_EQ(file.GetFileError(), kFileErrorAccessDenied);
    EXPECT_EQ(file.GetResultCode(), 8);
    EXPECT_TRUE(system_.log.empty()) << "nothing was created";
    EXPECT_EQ(ReadFile(dir_ / "savelist" / "inside"), "x");
    EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"savelist"});
}

TEST_F(DurableFileTest, AMissingFolderCannotBeOpened) {
    // The temporary file would have to be created in a folder that does not exist, so opening is
    // the step that fails.
    EXPECT_EQ(WriteFileDurably(Path("nowhere/save"), "abc", 3, &system_), kFileResultMissing);
}

TEST_F(DurableFileTest, AFullDeviceFailsTheWrite) {
    if (!fs::is_character_file("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    DurableFile file(&system_);
    // This Linux device can be opened but fails writes with ENOSPC, so a real full disk error is
    // seen without the faulty calls.
    ASSERT_TRUE(file.Begin("/dev/full"));
    EXPECT_TRUE(file.GetTemporaryPath().empty()) << "a device is written in place";
    EXPECT_FALSE(file.Write("abc", 3));
    EXPECT_EQ(file.GetFailedErrno(), ENOSPC);
    EXPECT_EQ(file.GetResultCode(), 14);
    // A rename over the name would have replaced the device node with a regular file.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(DurableFileTest, ShortAndInterruptedWritesAreContinued) {
    const std::string data = "a save of several bytes";
    // The text has 23 bytes. The first write is interrupted and takes nothing, then eight writes
    // of at most 3 bytes are needed: seven of 3 and one of 2.
    system_.writeLimit = 3;
    system_.interruptOnce = true;
    EXPECT_EQ(WriteFileDurably(Path("game3"), data.data(), data.size(), &system_), 0);
    EXPECT_EQ(ReadFile(dir_ / "game3"), data);

    FaultyFileSystem stuck;
    // A write that returns 0 sets no errno and makes no progress, so plain retrying would loop for
    // ever. It has to be reported as an error, and ENOSPC is the one expected.
    stuck.writeZero = true;
    WriteFile(dir_ / "game3", "old");
    DurableFile file(&stuck);
    ASSERT_TRUE(file.Begin(Path("game3")));
    EXPECT_FALSE(file.Write(data.data(), data.size()));
    EXPECT_EQ(file.GetFailedErrno(), ENOSPC) << "a write that takes nothing never ends";
    EXPECT_EQ(ReadFile(dir_ / "game3"), "old");
    EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"game3"});
}

TEST_F(DurableFileTest, AnAbandonedWriteLeavesTheOldVersion) {
    WriteFile(dir_ / "savelist", "old list");
    {
        DurableFile file(&system_);
        ASSERT_TRUE(file.Begin(Path("savelist")));
        ASSERT_TRUE(file.Write("new", 3));
        EXPECT_TRUE(fs::exists(dir_ / "savelist.tmp"));
    }  // gone without a commit, as a crash before the rename would leave it
    EXPECT_EQ(ReadFile(dir_ / "savelist"), "old list");
    EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"savelist"});
}

TEST_F(DurableFileTest, AVersionLeftBehindByACrashIsReplaced) {
    WriteFile(dir_ / "system", "old");
    // The leftover holds 15 bytes and the new version 5, so reusing it without truncation would
    // leave a visible tail.
    WriteFile(dir_ / "system.tmp", "half a new vers");
    EXPECT_EQ(WriteFileDurably(Path("system"), "whole", 5, &system_), 0);
    EXPECT_EQ(ReadFile(dir_ / "system"), "whole");
    EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"system"});
}

TEST_F(DurableFileTest, ALinkKeepsPointingAtTheNewVersion) {
    fs::create_directory(dir_ / "real");
    WriteFile(dir_ / "real" / "system", "old");
    fs::create_symlink(dir_ / "real" / "system", dir_ / "system");
    // Renaming onto the link's own name would turn the link into a regular file, so the new
    // version has to replace the file it points to.
    EXPECT_EQ(WriteFileDurably(Path("system"), "new", 3, &system_), 0);
    EXPECT_TRUE(fs::is_symlink(dir_ / "system"));
    EXPECT_EQ(ReadFile(dir_ / "real" / "system"), "new");
}

TEST_F(DurableFileTest, AFailedFolderSyncAfterTheRenameStillCountsAsWritten) {
    WriteFile(dir_ / "save", "old");
    // Second fsync: the folder's, after the rename has already put the new version in place.
    system_.FailAt(Call::kSync, EIO, 2);
    // The new contents are already visible under the name, and a failure code would wrongly tell
    // the caller that the old version is still there.
    EXPECT_EQ(WriteFileDurably(Path("save"), "new", 3, &system_), 0);
    EXPECT_EQ(ReadFile(dir_ / "save"), "new");
}

}  // namespace
