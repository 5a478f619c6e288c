/*
 * Runs the save-data loader nodes, directly through Execute and also through a TlLoaderQueue, and
 * checks their results against the record and the files in a temporary folder. The nodes that load
 * or save one part of the record hand back the operation's result, and a non-zero one ends the
 * queue's pass. The slot save instead keeps its own result at 0 and puts the outcome in a
 * SlotSaveReport, so the nodes queued after it still run. Disk errors are injected by giving the
 * record's folder a file system that fails one chosen write.
 */
#include "menus/save_data/save_data_loaders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "menus/save_data/save_files.h"
#include "platform/headless/headless_clock.h"
#include "runtime/durable_file.h"
#include "runtime/file_base.h"
#include "runtime/loader_queue.h"
#include "tests/menus/save_data/save_data_fixture.h"
#include "tests/support/pool_environment.h"

namespace {

namespace fs = std::filesystem;
using savetest::Bytes;
using savetest::ExampleRecord;
using savetest::ReadFile;
using savetest::WriteFile;

// Registered while statics are initialised, so it is in place before the tests start; the
// framework takes ownership of the object.
const auto* const kPoolEnvironment =
    ::testing::AddGlobalTestEnvironment(new testsupport::PoolEnvironment);

// Fails the n-th write call with the given errno, whoever runs the test.
class FailingWrite : public DurableFileSystem {
public:
    FailingWrite(int error, int occurrence) : error_(error), left_(occurrence) {}
    ssize_t Write(int fd, const void* data, size_t size) override {
        // The count hits zero once: with occurrence 2 the first call leaves 1 and writes, the
        // second leaves 0 and fails, and later calls go through again. An occurrence of 1 fails
        // the very first write.
        if (--left_ == 0) {
            errno = error_;
            return -1;
        }
        return DurableFileSystem::Write(fd, data, size);
    }

private:
    int error_;
    int left_;
};

// Marks that the pass went on past the node before it.
class MarkNode final : public TlLoaderNode {
public:
    explicit MarkNode(bool* ran) : ran_(ran) {}
    void Execute() override { *ran_ = true; }

private:
    // Points at a local of the test, which has to outlive the node.
    bool* ran_;
};

// Returns only when Step reports the end of the pass, so a node that never finishes hangs the
// test.
void Drain(TlLoaderQueue& queue) {
    while (!queue.Step()) {
    }
}

// Byte 0 is 1 whatever the fill, so a test that tells an old image from a new one has to use two
// different fills.
Bytes GameImage(uint8_t fill) {
    Bytes image(kGameImageBytes, fill);
    image[0] = 1;
    return image;
}

class SaveDataLoadersTest : public savetest::SaveFolderTest {
protected:
    SaveDataLoadersTest() {
        record_ = ExampleRecord();
        // Set after the assignment, so nothing copied from the example record can take the place
        // of the temporary folder.
        record_.SetFolder(Folder());
        clock_.SetLocalTime({2026, 12, 17, 9, 5, 0});
        summary_ = {1, 77, 555, 4, 1 | 4, {}};
    }

    platform::headless::HeadlessClock clock_;
    SaveSlotSummary summary_;
    // Read apart from the node's GetResult, which stays 0 even when the save fails.
    SlotSaveReport report_;
};

TEST_F(SaveDataLoadersTest, RecordNodesReturnTheirOperationsResult) {
    SlotListLoadLoader missing(&record_);
    missing.Execute();
    EXPECT_EQ(missing.GetResult(), 1);
    // The save has to come before the load below, which needs the file it writes.
    SystemDataSaveLoader save(&record_);
    save.Execute();
    EXPECT_EQ(save.GetResult(), 0);
    SystemDataLoadLoader load(&record_);
    load.Execute();
    EXPECT_EQ(load.GetResult(), 0);
    // A null record is refused with result 14.
    SlotListSaveLoader list(nullptr);
    list.Execute();
    EXPECT_EQ(list.GetResult(), 14);

    // A missing file ends the pass with result 1, as the boot screen reads it.
    TlLoaderQueue queue;
    bool ran = false;
    queue.Append(new SlotListLoadLoader(&record_));
    queue.Append(new MarkNode(&ran));
    Drain(queue);
    EXPECT_EQ(queue.GetLastResult(), 1);
    EXPECT_FALSE(ran);
}

TEST_F(SaveDataLoadersTest, ASlotSaveChangesOnlyItsSummaryAndStampsTheLocalTime) {
    const CommonData before = record_;
    const Bytes image = GameImage(0x3C);
    GameContinueSaveLoader node(&record_, 3, summary_, image, &report_, &clock_);
    node.Execute();
    EXPECT_EQ(node.GetResult(), 0);
    EXPECT_EQ(report_.Get(), 0);
    EXPECT_EQ(ReadFile(File("game3")), image);

    SaveSlotSummary expected = summary_;
    // The fixture's clock as two digits each: year 26, month 12, day 17, hour 09, minute 05. The
    // seconds are dropped.
    expected.stamp = 2612170905u;
    for (int32_t slot = 0; slot < kSaveSlotCount; ++slot) {
        EXPECT_EQ(record_.summaries[slot], slot == 3 ? expected : before.summaries[slot]) << slot;
    }
    // The slot list on the disk holds all eleven summaries.
    const Bytes list = ReadFile(File("savelist"));
    CommonData onDisk;
    ASSERT_EQ(ReadSlotListImage(list.data(), list.size(), &onDisk), 0);
    EXPECT_EQ(onDisk.summaries, record_.summaries);
    // Each test starts with a fresh counter and nothing was saved before the node ran, so all 300
    // steps belong to this one save.
    EXPECT_EQ(pauseSteps_, 300u) << "the slot-list write pauses";
}

TEST_F(SaveDataLoadersTest, AFailedSlotSaveKeepsTheOldFileAndSummaryAndIsReported) {
    ASSERT_EQ(record_.SaveSlotList(), 0);
    const Bytes oldList = ReadFile(File("savelist"));
    const Bytes oldGame = GameImage(0x11);
    WriteFile(File("game3"), oldGame);
    const CommonData before = record_;

    // Put in place only after the old list is written, because the count starts with the first
    // write through this object. That write is the game image, so the slot list is never reached.
    FailingWrite fullDisk(ENOSPC, 1);
    record_.SetFolder(Folder(&fullDisk));
    TlLoaderQueue queue;
    bool finishRan = false;
    queue.Append(
        new GameContinueSaveLoader(&record_, 3, summary_, GameImage(0x3C), &report_, &clock_));
    queue.Append(new MarkNode(&finishRan));
    Drain(queue);

    EXPECT_EQ(report_.Get(), 14);
    EXPECT_TRUE(finishRan) << "the screen's finish node still runs";
    EXPECT_EQ(queue.GetLastResult(), 0);
    EXPECT_EQ(ReadFile(File("game3")), oldGame);
    EXPECT_EQ(ReadFile(File("savelist")), oldList);
    EXPECT_EQ(record_.summaries, before.summaries);
    // The failed write also removes its temporary file.
    EXPECT_FALSE(fs::exists(File("game3.tmp")));
}

TEST_F(SaveDataLoadersTest, ASlotListThatFailsAfterTheGameSaveIsReported) {
    FailingWrite listFails(EROFS, 2);  // the game image is the first write, the list the second
    record_.SetFolder(Folder(&listFails));
    const Bytes image = GameImage(0x3C);
    GameContinueSaveLoader node(&record_, 0, summary_, image, &report_, &clock_);
    node.Execute();
    // A read-only file system gives 7, where the full disk in the test above gives 14.
    EXPECT_EQ(report_.Get(), 7);
    EXPECT_EQ(ReadFile(File("game0")), image);
    // The save is on the disk, so the record shows it; the next slot-list write stores it.
    EXPECT_EQ(record_.summaries[0].stamp, 2612170905u);
    EXPECT_FALSE(fs::exists(File("savelist")));
}

TEST_F(SaveDataLoadersTest, BadSlotsAndImagesWriteNothing) {
    const CommonData before = record_;
    // Slots 0 to 9 can be saved by this node. Slot 10 has a summary and a file name of its own but
    // is refused here, and 11 is past the last summary. An image has to be exactly kGameImageBytes
    // long.
    const std::pair<int32_t, size_t> cases[] = {{-1, kGameImageBytes},
                                                {10, kGameImageBytes},
                                                {11, kGameImageBytes},
                                                {2, kGameImageBytes - 1},
                                                {2, 0}};
    for (const auto& [slot, size] : cases) {
        SlotSaveReport report;
        const Bytes image(size, 1);
        GameContinueSaveLoader node(&record_, slot, summary_, image, &report, &clock_);
        node.Execute();
        EXPECT_EQ(report.Get(), 14) << slot << " " << size;
        EXPECT_EQ(node.GetResult(), 0);
    }
    EXPECT_EQ(record_.summaries, before.summaries);
    // An empty folder also rules out a slot list or a temporary file left by a refused save.
    EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(SaveDataLoadersTest, WithoutAClockASaveIsFilledWithoutADate) {
    GameContinueSaveLoader node(&record_, 5, summary_, GameImage(2), &report_, nullptr);
    node.Execute();
    ASSERT_EQ(report_.Get(), 0);
    // Stamp 1 is not zero, so the slot does not read as empty, yet it decodes to no date.
    EXPECT_EQ(record_.summaries[5].stamp, 1u);
}

TEST_F(SaveDataLoadersTest, InitialisingDeletesEverySaveFile) {
    std::vector<std::string> names = {"savelist", "system"};
    for (int slot = 0; slot <= 10; ++slot) {
        names.push_back("game" + std::to_string(slot));
    }
    // Indices 0, 2, 4 up to 12 are savelist, game0, game2 and so on to game10; system and the odd
    // slots stay missing, which must not count as a failure.
    for (size_t i = 0; i < names.size(); i += 2) {  // every other file is there
        WriteFile(File(names[i]), Bytes(4, 1));
    }
    WriteFile(File("other"), Bytes(4, 1));
    TlFileSystem files;
    InitSaveDataLoader node(&files, Folder());
    node.Execute();
    EXPECT_EQ(node.GetResult(), 0);
    for (const std::string& name : names) {
        EXPECT_FALSE(fs::exists(File(name))) << name;
    }
    EXPECT_TRUE(fs::exists(File("other")));

    // Nothing there at all is fine too.
    InitSaveDataLoader again(&files, Folder());
    again.Execute();
    EXPECT_EQ(again.GetResult(), 0);
}

TEST_F(SaveDataLoadersTest, AFileThatCannotBeDeletedIsReportedAndTheOthersStillGo) {
    // A directory under a save file's name makes the deletion fail without relying on permissions,
    // which would not stop a privileged user.
    fs::create_directory(File("game4"));
    WriteFile(File("game9"), Bytes(4, 1));
    TlFileSystem files;
    InitSaveDataLoader node(&files, Folder());
    node.Execute();
    // The failure at game4 is kept as the result even though game9 is deleted successfully.
    EXPECT_EQ(node.GetResult(), 8);
    EXPECT_TRUE(fs::is_directory(File("game4")));
    EXPECT_FALSE(fs::exists(File("game9")));
}

// The number is written without padding, in one digit or two.
TEST(GameSaveFileNameTest, NamesTheSlotsFile) {
    EXPECT_EQ(GameSaveFileName(0), u"game0");
    EXPECT_EQ(GameSaveFileName(10), u"game10");
}

}  // namespace
