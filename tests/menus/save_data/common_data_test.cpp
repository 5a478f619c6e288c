/*
 * Checks the record shared by the menus: its defaults, the rule for showing a slot row, and its
 * round trip through the savelist and system files. The file tests work in a temporary folder and
 * count pause steps through the fixture, so ForgetPauses has to run before a fresh count. Result 0
 * is success; the other codes are compared exactly because each kind of failure has its own. A
 * failed load must leave the record as it was, and a failed save must leave the old file as it
 * was.
 */
#include "menus/save_data/common_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "menus/save_data/save_files.h"
#include "runtime/durable_file.h"
#include "runtime/memory.h"
#include "tests/menus/save_data/save_data_fixture.h"
#include "tests/support/pool_environment.h"

namespace {

namespace fs = std::filesystem;
using savetest::Bytes;
using savetest::ExampleRecord;
using savetest::F32Bits;
using savetest::PutU32;
using savetest::ReadFile;
using savetest::WriteFile;

// The constant exists only so that the registration runs during static initialisation, before the
// tests start. GoogleTest owns the environment and deletes it.
const auto* const kPoolEnvironment =
    ::testing::AddGlobalTestEnvironment(new testsupport::PoolEnvironment);

// Fails every write with the given errno, whoever runs the test.
class FullDisk : public DurableFileSystem {
public:
    explicit FullDisk(int error) : error_(error) {}
    // Follows the POSIX contract of -1 with errno set, which is what the save code turns into its
    // result.
    ssize_t Write(int, const void*, size_t) override {
        errno = error_;
        return -1;
    }

private:
    int error_;
};

TEST(CommonDataTest, StartsAtZeroAndResetsToTheDefaults) {
    CommonData record;
    EXPECT_EQ(record.bgmVolume, 0.0f);
    EXPECT_EQ(record.inputConfig, InputConfig{});

    // Starting from a filled record makes every reset visible. It also leaves a known value in the
    // unused key entries, for instance 0x100 * 17 + 7 = 4359 in entry 17.
    record = ExampleRecord();
    record.Reset();
    EXPECT_EQ(record.summaries, CommonData{}.summaries);
    EXPECT_EQ(record.slotListWord, 0);
    EXPECT_EQ(record.bestTimes, (std::array<int32_t, 4>{}));
    EXPECT_EQ(record.option, 0);
    EXPECT_EQ(record.bgmVolume, 1.0f);
    EXPECT_EQ(record.seVolume, 1.0f);
    // Pad masks 2, 4, 1, 8, 32 and 128; keys Enter, Escape, Z, X, C, A, Space, Escape.
    const std::array<int32_t, 17> defaults = {2,  4, 1,  8,  32, 0,  0,  0, 128,
                                              28, 1, 44, 45, 46, 30, 57, 1};
    for (int32_t i = 0; i < 17; ++i) {
        EXPECT_EQ(record.inputConfig.entries[i], defaults[i]) << i;
    }
    // Reset leaves the unused tail to SetDefaultKeys, which does not touch it.
    EXPECT_EQ(record.inputConfig.entries[17], 0x100 * 17 + 7);
    EXPECT_EQ(record.inputConfig.entries[31], 0x100 * 31 + 7);
}

TEST(CommonDataTest, ASlotRowShowsOnlyAStampedSaveOfOneOfTheSixAreas) {
    // A row needs a non-zero stamp and an area from 0 to 5. Stamp 0 hides even the valid area 2,
    // and areas 6 and -1 are hidden despite their stamp.
    const std::pair<SaveSlotSummary, bool> cases[] = {
        {{0, 100, 100, 2, 1, {}}, false},  {{1, 100, 100, 0, 1, {}}, true},
        {{5, 100, 100, 5, 1, {}}, true},   {{5, 100, 100, 6, 1, {}}, false},
        {{5, 100, 100, -1, 1, {}}, false},
    };
    for (const auto& [summary, shows] : cases) {
        EXPECT_EQ(SlotRowShowsSave(summary), shows) << summary.stamp << " " << summary.area;
    }
}

class CommonDataFilesTest : public savetest::SaveFolderTest {};

TEST_F(CommonDataFilesTest, SavesWriteTheImagesWholeAndPause) {
    // The assignment replaces the whole record, so the folder is set after it.
    record_ = ExampleRecord();
    record_.SetFolder(Folder());
    ASSERT_EQ(record_.SaveSlotList(), 0);
    EXPECT_EQ(pauseSteps_, 300u);
    // 300 steps for 600 ms, which is 2 ms a step on average.
    EXPECT_EQ(pausedMs_, 600u);
    ASSERT_EQ(record_.SaveSystemData(), 0);
    EXPECT_EQ(pauseSteps_, 600u);

    // The expected bytes come from the image builder, so this shows that the file holds the image
    // whole, not that its layout is right. The offsets are tested by the load cases below.
    Bytes list(kSlotListBytes);
    BuildSlotListImage(record_, list.data());
    EXPECT_EQ(ReadFile(File("savelist")), list);
    Bytes system(kSystemBytes);
    BuildSystemImage(record_, system.data());
    EXPECT_EQ(ReadFile(File("system")), system);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 2)
        << "no temporary file is left";

    // A fresh record, so equal values can only have come from the files.
    CommonData loaded;
    loaded.SetFolder(Folder());
    ForgetPauses();
    ASSERT_EQ(loaded.LoadSlotList(), 0);
    ASSERT_EQ(loaded.LoadSystemData(), 0);
    EXPECT_EQ(pauseSteps_, 600u);
    EXPECT_EQ(loaded.summaries, record_.summaries);
    EXPECT_EQ(loaded.slotListWord, record_.slotListWord);
    EXPECT_EQ(loaded.bestTimes, record_.bestTimes);
    EXPECT_EQ(loaded.inputConfig, record_.inputConfig);
}

TEST_F(CommonDataFilesTest, LoadsFromTheDisk) {
    struct Case {
        const char* what;
        bool present;
        uint32_t version;
        size_t size;
        int32_t result;
        bool paused;
    };
    // Versions 0 and 1 load and 2 is refused with 17. One byte too few gives 14, as does an empty
    // file, while surplus bytes are ignored. Only a successful load pauses.
    const Case cases[] = {
        {"missing", false, 1, 0, 1, false},
        {"version 1", true, 1, kSystemBytes, 0, true},
        {"version 0", true, 0, kSystemBytes, 0, true},
        {"version 2", true, 2, kSystemBytes, 17, false},
        {"short", true, 1, kSystemBytes - 1, 14, false},
        {"empty", true, 1, 0, 14, false},
        {"longer", true, 1, kSystemBytes * 3, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(File("system"));
        fs::remove(File("savelist"));
        if (c.present) {
            Bytes system(c.size, 0);
            // One size column serves both files because the slot list image is twice as long as
            // the system image; the short case thus cuts two bytes from the list.
            Bytes list(c.size * 2, 0);
            // Only the empty case skips the values, having no bytes to put them in.
            if (c.size >= 32) {
                PutU32(&system, 0, c.version);
                PutU32(&system, 4, 4242);
                // The volume comes after the version and four 4-byte times: 4 + 4 * 4 = 20.
                PutU32(&system, 20, F32Bits(0.5f));
                PutU32(&list, 0, c.version);
                // Slot 2 starts at 8 + 256 = 264, with the stamp as its first field.
                PutU32(&list, 8 + 128 * 2, 2612170905u);
            }
            WriteFile(File("system"), system);
            WriteFile(File("savelist"), list);
        }
        // A filled record shows both outcomes: a good load overwrites it, a refused one must not
        // touch it.
        CommonData record = ExampleRecord();
        record.SetFolder(Folder());
        ForgetPauses();
        EXPECT_EQ(record.LoadSystemData(), c.result);
        EXPECT_EQ(record.LoadSlotList(), c.result);
        EXPECT_EQ(pauseSteps_, c.paused ? 600u : 0u);
        if (c.result == 0) {
            EXPECT_EQ(record.bestTimes[0], 4242);
            EXPECT_EQ(record.bgmVolume, 0.5f);
            EXPECT_EQ(record.summaries[2].stamp, 2612170905u);
            EXPECT_EQ(record.summaries[3].stamp, 0u);
        } else {
            const CommonData before = ExampleRecord();
            EXPECT_EQ(record.bestTimes, before.bestTimes);
            EXPECT_EQ(record.bgmVolume, before.bgmVolume);
            EXPECT_EQ(record.inputConfig, before.inputConfig);
            EXPECT_EQ(record.summaries, before.summaries);
        }
    }
}

TEST_F(CommonDataFilesTest, ATemporaryFileBesideASaveIsNeverRead) {
    // All zeros at full size is a valid version 0 file, so reading it would return 0. The expected
    // 1 is the code for a missing file.
    WriteFile(File("system.tmp"), Bytes(kSystemBytes, 0));
    EXPECT_EQ(record_.LoadSystemData(), 1);
}

TEST_F(CommonDataFilesTest, AFailedWriteKeepsTheOldFileAndTheRecord) {
    record_ = ExampleRecord();
    record_.SetFolder(Folder());
    // Good files have to exist first, so that there is something for the failed writes to damage.
    ASSERT_EQ(record_.SaveSlotList(), 0);
    ASSERT_EQ(record_.SaveSystemData(), 0);
    const Bytes oldList = ReadFile(File("savelist"));
    const Bytes oldSystem = ReadFile(File("system"));

    const std::pair<int, int32_t> failures[] = {{ENOSPC, 14}, {EROFS, 7}, {EACCES, 8}};
    for (const auto& [error, result] : failures) {
        FullDisk disk(error);
        // A fresh copy for each error, changed below so that its images differ from the files on
        // disk; a write that got through would show.
        CommonData changed = record_;
        changed.SetFolder(Folder(&disk));
        changed.summaries[1].stamp = 1;
        changed.bgmVolume = 0.0f;
        ForgetPauses();
        EXPECT_EQ(changed.SaveSlotList(), result);
        EXPECT_EQ(changed.SaveSystemData(), result);
        EXPECT_EQ(pauseSteps_, 600u) << "a write pauses whatever its outcome";
        EXPECT_EQ(ReadFile(File("savelist")), oldList);
        EXPECT_EQ(ReadFile(File("system")), oldSystem);
        EXPECT_EQ(changed.summaries[1].stamp, 1u) << "the record in memory keeps its values";
        // The half-made temporary file is removed after the failure too.
        EXPECT_FALSE(fs::exists(File("savelist.tmp")));
    }
}

TEST_F(CommonDataFilesTest, AFolderInPlaceOfAFileIsAFailureAndStaysAFolder) {
    // A folder under the save's name gives 8 for both directions, the same code as a refused
    // permission, and the save must not replace it.
    fs::create_directory(File("savelist"));
    EXPECT_EQ(record_.SaveSlotList(), 8);
    EXPECT_EQ(record_.LoadSlotList(), 8);
    EXPECT_TRUE(fs::is_directory(File("savelist")));
}

TEST_F(CommonDataFilesTest, AMissingFolderCannotBeWritten) {
    // The parent folder does not exist, and saving reports the same 1 as loading a missing file.
    record_.SetFolder(SaveFolder((dir_ / "absent").u16string(), nullptr, [](uint32_t) {}));
    EXPECT_EQ(record_.SaveSystemData(), 1);
    EXPECT_EQ(record_.LoadSystemData(), 1);
}

// Running out of memory for the file image is a failure, not a success that wrote nothing.
TEST_F(CommonDataFilesTest, NoMemoryForTheImageIsAFailure) {
    CMemory* main = GetMemoryPool(MemoryPool::Main);
    std::vector<void*> taken;
    // Takes blocks from 1 MiB down to 16 bytes, repeating each size until it fails, so that no gap
    // large enough for an image remains.
    for (size_t size = 1 << 20; size >= 16; size /= 2) {
        while (void* block = main->Alloc(size)) {
            taken.push_back(block);
        }
    }
    // The results are kept and checked only after the blocks are returned, because the pool is
    // shared with the other tests.
    const int32_t list = record_.SaveSlotList();
    const int32_t system = record_.SaveSystemData();
    for (void* block : taken) {
        main->Free(&block);
    }
    EXPECT_EQ(list, 10);
    EXPECT_EQ(system, 10);
    EXPECT_FALSE(fs::exists(File("savelist")));
    EXPECT_FALSE(fs::exists(File("system")));
}

}  // namespace
