/*
 * Checks a file object that reads, writes and deletes in small steps, and the reader and writer
 * that move a cursor over a buffer held in memory. A Begin call starts an operation, and the
 * matching step call is then repeated while it returns 0; 1 means finished and -1 failed, with the
 * cause kept in the object. Buffers come from a memory pool: an object that has been given a pool
 * frees its buffer, and one without a pool leaves it to the caller. The tests therefore watch the
 * pool's usage as well as file contents and error codes.
 */
#include "runtime/file_base.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/memory.h"
#include "tests/support/file_io.h"
#include "tests/support/pool_environment.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Initialised before main, so the environment is registered by the time the tests start.
// GoogleTest takes ownership of the object and deletes it.
const auto* const kPoolEnvironment =
    ::testing::AddGlobalTestEnvironment(new testsupport::PoolEnvironment);

CMemory* Main() {
    return GetMemoryPool(MemoryPool::Main);
}

// The letter depends only on the position modulo 26, so a shorter result is a prefix of a longer
// one and text read at an offset can be predicted.
std::string Numbered(size_t n) {
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<char>('a' + i % 26);
    }
    return out;
}

// Drives a write through its steps; returns the last step's value.
int WriteAll(CFileBase* file, const std::u16string& name, const void* data, uint32_t size) {
    file->BeginWrite(name.c_str(), data, size);
    int step;
    // The step runs at least once, and 0 means that more steps follow. The Begin call above is
    // essential, since it gives the steps something to do.
    do {
        step = file->WriteStep();
    } while (step == 0);
    return step;
}

// Same loop for a delete: 1 once the file is gone, -1 when it could not be removed.
int DeleteAll(CFileBase* file, const std::u16string& name) {
    file->BeginDelete(name.c_str());
    int step;
    do {
        step = file->DeleteStep();
    } while (step == 0);
    return step;
}

// Counts subfolders as well as files, so a folder made by a test is part of the expected number.
size_t FilesIn(const fs::path& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++n;
    }
    return n;
}

TEST(FileResultTest, ErrorsMapToResultCodes) {
    // Pairs of error and result code. Several errors share one result, such as 1 and 9, which both
    // give 1, and the unlisted error 42 falls back to 14.
    const std::pair<int32_t, int32_t> table[] = {
        {0, 0}, {1, 1},  {9, 1},  {2, 8},  {8, 8},   {6, 10},
        {7, 7}, {3, 14}, {4, 14}, {5, 14}, {42, 14},
    };
    for (const auto& [error, result] : table) {
        EXPECT_EQ(CFileBase::ResultCodeForError(error), result) << error;
    }
}

class FileBaseTest : public ::testing::Test {
protected:
    std::u16string Path(const std::string& name) const { return (dir_ / name).u16string(); }
    testsupport::TempDir dir_;
};

TEST_F(FileBaseTest, ReadsAWholeFileIntoThePool) {
    WriteFile(dir_ / "a.bin", Numbered(1000));
    CFileBase file;
    // Taken before the read so that the last check can prove that closing returned everything the
    // read had taken.
    const uint32_t before = Main()->GetInUse();
    ASSERT_TRUE(file.ReadAll(Path("a.bin").c_str(), Main(), 256));
    EXPECT_EQ(file.GetSize(), 1000u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData()), 1000), Numbered(1000));
    // 256 was passed as the alignment, so the address must be a multiple of it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(file.GetData()) % 256, 0u);
    EXPECT_FALSE(file.IsBusy());
    EXPECT_EQ(file.GetState(), CFileBase::kStateIdle);
    EXPECT_GT(Main()->GetInUse(), before);
    // Passing true gives the buffer back to the pool, and the pointer is cleared with it.
    file.Close(true);
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_EQ(Main()->GetInUse(), before);
}

TEST_F(FileBaseTest, OpenFailuresCarryTheirErrors) {
    WriteFile(dir_ / "empty", "");
    fs::create_directory(dir_ / "folder");
    struct Case {
        const char* what;
        std::u16string name;
        int32_t error;
        int32_t result;
    };
    // A missing file and a missing folder give different errors but the same result code. An empty
    // file needs a buffer of zero bytes, which is never handed out, so it is reported as out of
    // memory.
    const Case cases[] = {
        {"missing file", Path("missing"), kFileErrorNotFound, 1},
        {"missing folder", Path("nowhere/missing"), kFileErrorOpen, 1},
        {"a folder", Path("folder"), kFileErrorAccessDenied, 8},
        {"empty file", Path("empty"), kFileErrorOutOfMemory, 10},
    };
    for (const Case& c : cases) {
        CFileBase file;
        EXPECT_FALSE(file.ReadAll(c.name.c_str(), Main(), 128)) << c.what;
        EXPECT_EQ(file.GetError(), c.error) << c.what;
        EXPECT_EQ(file.GetResultCode(), c.result) << c.what;
        EXPECT_FALSE(file.IsOk()) << c.what;
        // A failed read owns no buffer and is back to idle.
        EXPECT_EQ(file.GetData(), nullptr) << c.what;
        EXPECT_EQ(file.GetState(), CFileBase::kStateIdle) << c.what;
        // Closing also clears the error, which leaves the object ready for another operation.
        file.Close(true);
        EXPECT_EQ(file.GetResultCode(), 0) << c.what;
    }
    // No pool: nowhere to put the data.
    WriteFile(dir_ / "a", "abc");
    CFileBase file;
    EXPECT_FALSE(file.ReadAll(Path("a").c_str(), nullptr, 128));
    EXPECT_EQ(file.GetError(), kFileErrorOutOfMemory);
}

TEST_F(FileBaseTest, UnreadableFileIsAccessDenied) {
    // Permission bits don't stop root, so the open would succeed and the test would prove nothing.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    WriteFile(dir_ / "locked", "secret");
    // The temporary folder can still be cleared afterwards, since removing a file needs rights on
    // its folder and not on the file.
    fs::permissions(dir_ / "locked", fs::perms::none);
    CFileBase file;
    EXPECT_FALSE(file.ReadAll(Path("locked").c_str(), Main(), 128));
    EXPECT_EQ(file.GetError(), kFileErrorAccessDenied);
    EXPECT_EQ(file.GetResultCode(), 8);
}

TEST_F(FileBaseTest, ReadOnlyFileIsNotReplaced) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes every file";
    }
    WriteFile(dir_ / "system", "settings");
    // Renaming over a file needs write access to the folder only, so without a separate look at
    // the target a read-only file would be replaced.
    fs::permissions(dir_ / "system", fs::perms::owner_read);
    CFileBase file;
    EXPECT_EQ(WriteAll(&file, Path("system"), "new", 3), -1);
    EXPECT_EQ(file.GetError(), kFileErrorAccessDenied);
    EXPECT_EQ(ReadFile(dir_ / "system"), "settings");
}

TEST_F(FileBaseTest, RangesAndOffsets) {
    WriteFile(dir_ / "k", Numbered(1000));
    WriteFile(dir_ / "ten", Numbered(10));
    CFileBase file;
    ASSERT_TRUE(file.ReadRange(Path("k").c_str(), 20, Main(), 4, 0));
    EXPECT_EQ(file.GetSize(), 20u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData()), 20), Numbered(20));

    // Position 27 holds letter 27 % 26 = 1, which is b, so the five bytes from there read bcdef.
    ASSERT_TRUE(file.ReadRange(Path("k").c_str(), 5, Main(), 4, 27));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData()), 5), "bcdef");

    // A negative offset does not seek.
    ASSERT_TRUE(file.ReadRange(Path("k").c_str(), 3, Main(), 4, -5));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData()), 3), "abc");

    // The range must lie inside the file.
    EXPECT_FALSE(file.ReadRange(Path("ten").c_str(), 20, Main(), 4, 0));
    // Twenty bytes were asked of a file of ten. The request fails as a whole, and the bytes that
    // exist are not handed out.
    EXPECT_EQ(file.GetError(), kFileErrorRead);
    EXPECT_EQ(file.GetResultCode(), 8);
    EXPECT_EQ(file.GetData(), nullptr);

    // Offsets of 2 GB and more can't be reached.
    EXPECT_FALSE(file.ReadRange(Path("k").c_str(), 4, Main(), 4, int64_t{1} << 31));
    // 2^31 is one more than the largest signed 32-bit value, so the seek is refused although the
    // offset is a valid int64_t.
    EXPECT_EQ(file.GetError(), kFileErrorSeek);

    // A range of no bytes has no buffer.
    EXPECT_FALSE(file.ReadRange(Path("k").c_str(), 0, Main(), 4, 0));
    EXPECT_EQ(file.GetError(), kFileErrorOutOfMemory);
}

TEST_F(FileBaseTest, ChunkedReadAdvancesStepByStep) {
    WriteFile(dir_ / "c", Numbered(100));
    CFileBase file;
    // Starts the operation without opening the file; opening is the first step, and the object
    // already counts as busy.
    file.BeginRead(Path("c").c_str(), Main(), 4, 0);
    EXPECT_TRUE(file.IsBusy());
    int steps = 0;
    int step;
    do {
        // Asks for the whole file in chunks of at most 30 bytes, with one chunk read per call.
        step = file.ReadStep(CFileBase::kWholeFile, 30);
        ++steps;
    } while (step == 0);
    EXPECT_EQ(step, 1);
    // open, seek, four chunks (30+30+30+10), close.
    EXPECT_EQ(steps, 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData()), 100), Numbered(100));
    // An idle object does nothing.
    EXPECT_EQ(file.ReadStep(CFileBase::kWholeFile, CFileBase::kWholeFile), 0);
}

TEST_F(FileBaseTest, WriteReplacesTheFileWhole) {
    const std::string data = Numbered(2048);
    CFileBase file;
    ASSERT_EQ(WriteAll(&file, Path("save"), data.data(), 2048), 1);
    EXPECT_EQ(ReadFile(dir_ / "save"), data);
    EXPECT_TRUE(file.IsOk());
    // The caller's data is not the object's to free.
    EXPECT_EQ(file.GetPool(), nullptr);
    // Asking to free is harmless here: the object has no pool, so the caller's string is left
    // alone.
    file.Close(true);

    fs::permissions(dir_ / "save",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Five bytes over a save of 2048: if the old file were overwritten in place, its tail would
    // show up in the comparison.
    const std::string shorter = "short";
    ASSERT_EQ(WriteAll(&file, Path("save"), shorter.data(), 5), 1);
    EXPECT_EQ(ReadFile(dir_ / "save"), shorter);
    EXPECT_EQ(fs::status(dir_ / "save").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Nothing but the save itself is left in the folder.
    EXPECT_EQ(FilesIn(dir_.path()), 1u);
}

TEST_F(FileBaseTest, FailedWritesKeepTheOldFile) {
    WriteFile(dir_ / "save", "old contents");
    fs::create_directory(dir_ / "folder");
    CFileBase file;

    // Writing nothing counts as a failed write.
    EXPECT_EQ(WriteAll(&file, Path("save"), "x", 0), -1);
    EXPECT_EQ(file.GetError(), kFileErrorWrite);
    EXPECT_EQ(file.GetResultCode(), 14);

    // The file has to be created in its target folder, so a missing folder shows up as a failure
    // to open.
    EXPECT_EQ(WriteAll(&file, Path("nowhere/save"), "abc", 3), -1);
    EXPECT_EQ(file.GetError(), kFileErrorOpen);

    EXPECT_EQ(WriteAll(&file, Path("folder"), "abc", 3), -1);
    EXPECT_EQ(file.GetError(), kFileErrorAccessDenied);

    // An abandoned write leaves the target alone.
    const std::string data = "new contents";
    // Two steps open the temporary file and write the data. The third, which would put it in
    // place, is not taken, so closing has to discard the temporary file.
    file.BeginWrite(Path("save").c_str(), data.data(), 12);
    EXPECT_EQ(file.WriteStep(), 0);
    EXPECT_EQ(file.WriteStep(), 0);
    file.Close(true);

    EXPECT_EQ(ReadFile(dir_ / "save"), "old contents");
    // Two entries are the save and the folder created above, so no temporary file has stayed
    // behind.
    EXPECT_EQ(FilesIn(dir_.path()), 2u);
}

TEST_F(FileBaseTest, AFullDeviceFailsTheWrite) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    const std::string data = Numbered(2048);
    CFileBase file;
    // The device opens normally and refuses the data, so the error must come from writing and not
    // from opening.
    EXPECT_EQ(WriteAll(&file, u"/dev/full", data.data(), 2048), -1);
    EXPECT_EQ(file.GetError(), kFileErrorWrite);
    EXPECT_EQ(file.GetResultCode(), 14);
    EXPECT_FALSE(file.IsOk());
    EXPECT_FALSE(file.IsBusy());
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(FileBaseTest, DeleteStates) {
    WriteFile(dir_ / "gone", "x");
    fs::create_directory(dir_ / "folder");
    CFileBase file;
    EXPECT_EQ(DeleteAll(&file, Path("gone")), 1);
    EXPECT_FALSE(fs::exists(dir_ / "gone"));
    EXPECT_TRUE(file.IsOk());

    // The file is already gone, and deleting a name that does not exist is a failure, not a
    // success with nothing to do.
    EXPECT_EQ(DeleteAll(&file, Path("gone")), -1);
    EXPECT_EQ(file.GetError(), kFileErrorNotFound);
    EXPECT_FALSE(file.IsOk());

    // A folder is refused even when it is empty, and it must still exist afterwards.
    EXPECT_EQ(DeleteAll(&file, Path("folder")), -1);
    EXPECT_EQ(file.GetError(), kFileErrorAccessDenied);
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
}

TEST_F(FileBaseTest, UnicodeNamesReachTheHost) {
    // The last character lies above U+FFFF: two units in UTF-16 but a single four-byte sequence in
    // UTF-8, so units can't be converted one at a time.
    const std::u16string name = Path("") + u"\u65E5\u672C\u8A9E\U0001F600.sav";
    CFileBase file;
    ASSERT_EQ(WriteAll(&file, name, "abc", 3), 1);
    EXPECT_EQ(ReadFile(fs::path(dir_.path()) / "\u65E5\u672C\u8A9E\U0001F600.sav"), "abc");
    // A surrogate without its partner has no UTF-8 form and becomes U+FFFD, the bytes EF BF BD.
    // The next line shows backslashes turning into the host's forward slashes.
    EXPECT_EQ(FilePathToHost(u"a\xD800z"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(FilePathToHost(u"data\\game3"), "data/game3");
}

TEST_F(FileBaseTest, SetDataAndTakeOver) {
    CFileBase file;
    void* block = Main()->Alloc(64, 4);
    ASSERT_NE(block, nullptr);
    // Includes the block just allocated, so an equal value later means it is still held and a
    // lower one that it was freed.
    const uint32_t inUse = Main()->GetInUse();
    file.SetData(u"name", block, 64);
    file.SetPool(Main());
    // Close without freeing hands the buffer back to the caller.
    file.Close(false);
    EXPECT_EQ(Main()->GetInUse(), inUse);
    // The same block can be set again because the close before it did not free it.
    file.SetData(u"name", block, 64);
    file.SetPool(Main());
    // Its own name is a valid argument.
    file.SetData(file.GetName(), nullptr, 0);
    // The argument pointed into the object's own storage, so the name has to survive being
    // replaced by itself.
    EXPECT_EQ(std::u16string(file.GetName()), u"name");
    // Setting new data released the old block, because the pool had been set and the object owned
    // it.
    EXPECT_LT(Main()->GetInUse(), inUse);
}

// Fails every call of one kind with the given errno, whoever runs the test.
class RefusingFileSystem : public DurableFileSystem {
public:
    enum class Call { kOpen, kWrite, kSync };
    RefusingFileSystem(Call call, int error) : call_(call), error_(error) {}
    int Open(const char* path, int flags, mode_t mode) override {
        return Refuse(Call::kOpen) ? -1 : DurableFileSystem::Open(path, flags, mode);
    }
    ssize_t Write(int fd, const void* data, size_t size) override {
        return Refuse(Call::kWrite) ? -1 : DurableFileSystem::Write(fd, data, size);
    }
    int Sync(int fd) override { return Refuse(Call::kSync) ? -1 : DurableFileSystem::Sync(fd); }

private:
    // Has no countdown, so every call of the chosen kind fails for as long as the object is in
    // use.
    bool Refuse(Call call) {
        if (call != call_) {
            return false;
        }
        errno = error_;
        return true;
    }
    Call call_;
    int error_;
};

TEST_F(FileBaseTest, WriteStepsFailAtTheStepTheDiskFailsIn) {
    struct Case {
        RefusingFileSystem::Call call;
        int error;
        int failingStep;  // 1 open, 2 write, 3 close
        int32_t fileError;
        int32_t result;
    };
    // ENOMEM during a write gives out of memory and not a write error, so errno can override the
    // step. A failed sync appears in step 3 because syncing belongs to the closing step.
    const Case cases[] = {
        {RefusingFileSystem::Call::kOpen, EROFS, 1, kFileErrorWriteProtected, 7},
        {RefusingFileSystem::Call::kOpen, EACCES, 1, kFileErrorAccessDenied, 8},
        {RefusingFileSystem::Call::kWrite, ENOSPC, 2, kFileErrorWrite, 14},
        {RefusingFileSystem::Call::kWrite, ENOMEM, 2, kFileErrorOutOfMemory, 10},
        {RefusingFileSystem::Call::kSync, EIO, 3, kFileErrorWrite, 14},
    };
    const std::string data = Numbered(2048);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingStep);
        WriteFile(dir_ / "savelist", "old list");
        // Declared before the file object, which keeps a pointer to it, so it is destroyed after
        // that object.
        RefusingFileSystem system(c.call, c.error);
        CFileBase file;
        file.SetFileSystem(&system);
        file.BeginWrite(Path("savelist").c_str(), data.data(), 2048);
        int steps = 0;
        int step;
        do {
            step = file.WriteStep();
            // The failing call is counted too, so a refused open gives 1.
            ++steps;
        } while (step == 0);
        EXPECT_EQ(step, -1);
        EXPECT_EQ(steps, c.failingStep);
        EXPECT_EQ(file.GetError(), c.fileError);
        EXPECT_EQ(file.GetResultCode(), c.result);
        EXPECT_FALSE(file.IsOk());
        EXPECT_FALSE(file.IsBusy());
        EXPECT_EQ(ReadFile(dir_ / "savelist"), "old list");
        // The one entry is the old list, so the temporary file is gone whichever step failed.
        EXPECT_EQ(FilesIn(dir_.path()), 1u);
    }
}

// A reader over a copy of the given text.
class ReaderFixture {
public:
    explicit ReaderFixture(const std::string& text) {
        // One byte more than the text, so that an empty text still gets a block. The reader is
        // told the size without that byte.
        void* block = Main()->Alloc(text.size() + 1, 4);
        std::memcpy(block, text.data(), text.size());
        reader.SetData(nullptr, block, static_cast<uint32_t>(text.size()));
        // With the pool set, the block belongs to the reader and nobody else may free it.
        reader.SetPool(Main());
    }
    TlFileReader reader;
};

TEST(FileReaderTest, Tokens) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> tokens;
    };
    // The 255 character case is the longest token that fits, as the terminating zero takes one
    // more byte.
    const Case cases[] = {
        {"two words", "  abc def", {"abc", "def"}},
        {"all blanks", " \t\r\n", {}},
        {"empty", "", {}},
        {"300 leading blanks", std::string(300, ' ') + "tok\n", {"tok"}},
        {"255 characters fit", std::string(255, 'x') + " y", {std::string(255, 'x'), "y"}},
    };
    for (const Case& c : cases) {
        ReaderFixture f(c.text);
        char buffer[TlFileReader::kTokenBufferBytes];
        for (const std::string& token : c.tokens) {
            // The return value counts the terminating zero: abc gives 4. That keeps 0 free to mean
            // that no token was read.
            EXPECT_EQ(f.reader.ReadToken(buffer), static_cast<int>(token.size() + 1)) << c.what;
            EXPECT_EQ(std::string(buffer), token) << c.what;
        }
        EXPECT_EQ(f.reader.ReadToken(buffer), 0) << c.what;
        // Blanks after the last token are consumed as well, so the cursor ends at the size of the
        // text even when it holds nothing but blanks.
        EXPECT_EQ(f.reader.GetCursor(), c.text.size()) << c.what;
    }
}

TEST(FileReaderTest, OverlongTokenWritesNothingPastTheBuffer) {
    // 256 characters are one more than a token may have.
    ReaderFixture f(std::string(256, 'z') + " next");
    char buffer[TlFileReader::kTokenBufferBytes + 8];
    // Fills the buffer and eight guard bytes behind it with a marker, so that a write past the end
    // would be seen.
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(f.reader.ReadToken(buffer), 0);
    for (size_t i = TlFileReader::kTokenBufferBytes; i < sizeof(buffer); ++i) {
        EXPECT_EQ(buffer[i], '#');
    }
    // The overlong token was passed over as a whole, so the next read starts at the following
    // word: four letters plus the zero make 5.
    EXPECT_EQ(f.reader.ReadToken(buffer), 5);
    EXPECT_STREQ(buffer, "next");
}

TEST(FileReaderTest, ValuesStopAtTheEnd) {
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end.
    ReaderFixture f(std::string("\x01\x02\x03\x04\x05\x06\x00\x00\x80\x3F", 10));
    EXPECT_EQ(f.reader.ReadU32(), 0x04030201u);
    EXPECT_EQ(f.reader.ReadU16(), 0x0605u);
    // The bytes 00 00 80 3F form 0x3F800000 in little-endian order, which is 1.0f, and bring the
    // cursor to 10, the end.
    EXPECT_FLOAT_EQ(f.reader.ReadF32(), 1.0f);
    EXPECT_FALSE(f.reader.HasFailed());
    // Reading past the end returns 0, which is also a valid value, so HasFailed is what tells the
    // two apart. The cursor stays at 10.
    EXPECT_EQ(f.reader.ReadU32(), 0u);
    EXPECT_TRUE(f.reader.HasFailed());
    EXPECT_EQ(f.reader.GetCursor(), 10u);

    // Leaves two bytes for a read of four. The form that takes a pointer reports failure and
    // changes neither the value nor the cursor.
    ASSERT_TRUE(f.reader.SetCursor(8));
    uint32_t value = 7;
    EXPECT_FALSE(f.reader.ReadU32(&value));
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(f.reader.GetCursor(), 8u);
    // Position 11 lies past the 10 bytes and so does skipping 3 from 8. Skipping 2 lands exactly
    // on the end, which is allowed.
    EXPECT_FALSE(f.reader.SetCursor(11));
    EXPECT_FALSE(f.reader.Skip(3));
    EXPECT_TRUE(f.reader.Skip(2));
    EXPECT_EQ(f.reader.GetRemaining(), 0u);
}

TEST(FileWriterTest, FillsTheImageLittleEndian) {
    // Zeroed because the test leaves byte 7 unwritten and expects it to be 0.
    void* block = Main()->AllocZero(12);
    TlFileWriter writer;
    writer.SetData(nullptr, block, 12);
    writer.SetPool(Main());
    EXPECT_TRUE(writer.WriteU32(0x11223344u));
    EXPECT_TRUE(writer.WriteU16(0xAABB));
    EXPECT_TRUE(writer.WriteU8(0xCC));
    // The writes so far take 4 + 2 + 1 = 7 bytes, so this leaves a gap of one byte. The float then
    // fills bytes 8 to 11, and a further byte is refused.
    EXPECT_TRUE(writer.SetCursor(8));
    EXPECT_TRUE(writer.WriteF32(-2.0f));
    EXPECT_FALSE(writer.WriteU8(1));
    // -2.0f is 0xC0000000, so its only non-zero byte comes last.
    const uint8_t expected[12] = {0x44, 0x33, 0x22, 0x11, 0xBB, 0xAA, 0xCC, 0, 0, 0, 0, 0xC0};
    EXPECT_EQ(std::memcmp(writer.GetData(), expected, 12), 0);
}

TEST(SaveFileSystemTest, KeepsTheFolderWord) {
    TlFileSystem& system = GetSaveFileSystem();
    // Both calls must give the same object, since the state set through one is read through the
    // other.
    EXPECT_EQ(&system, &GetSaveFileSystem());
    system.SetFolderState(1);
    EXPECT_EQ(GetSaveFileSystem().GetFolderState(), 1);
    // The object outlives this test, so the state is put back for whatever runs next.
    system.SetFolderState(0);
}

}  // namespace
