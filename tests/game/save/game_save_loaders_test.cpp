/*
 * Runs the loader nodes for scripts, save reads and continue saves through a real TlLoaderQueue
 * and checks both their effects and the result the pass ends with. Each test works in its own
 * temporary folder, which the fixture makes the current directory so that save files and archives
 * can be built there first. FakeRecord stands in for the game's save record: it names the slot
 * files and counts the calls the loaders make back to it. Save reads deliver through a shared
 * GameSaveStage, which the tests inspect after the pump. A Marker queued behind a loader shows
 * whether a result let the pass go on.
 */
#include "game/save/game_save_loaders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game/save/game_save_file.h"
#include "game/script/interpreter.h"
#include "runtime/archive_directory_manager.h"
#include "runtime/loader_queue.h"
#include "runtime/memory.h"
#include "tests/support/temp_dir.h"
#include "tools/osc/osc_builder.h"
#include "tools/pack/archive_writer.h"

namespace {

namespace fs = std::filesystem;

// A record over a folder of the test, remembering what it was asked to do.
class FakeRecord : public GameSaveRecord {
public:
    explicit FakeRecord(fs::path folder) : folder_(std::move(folder)) {}

    // Slot 10 gives "game10" inside the folder. Each byte becomes one char16_t without decoding,
    // so the folder's path has to be plain ASCII.
    std::u16string GameSavePath(int32_t slot) const override {
        const std::string path = (folder_ / ("game" + std::to_string(slot))).string();
        return std::u16string(path.begin(), path.end());
    }
    void StoreSlotSummary(int32_t slot, const GameSaveSummary& summary) override {
        summaries[slot] = summary;
    }
    int32_t WriteSlotList() override {
        ++slotListWrites;
        return 0;
    }
    void PauseAfterSaveAccess() override { ++pauses; }

    std::map<int32_t, GameSaveSummary> summaries;
    int slotListWrites = 0;
    int pauses = 0;

private:
    fs::path folder_;
};

// A node that notes whether the pass reached it.
struct Marker : TlLoaderNode {
    // The flag is borrowed: it has to outlive the pass, since Execute writes through the pointer.
    explicit Marker(bool* ran) : ran(ran) {}
    void Execute() override { *ran = true; }
    bool* ran;
};

// Only the script name and the play time are set, so two images differ just by what a test passes
// in. The tests use the image both as file content and as the expected value.
GameSaveImage ImageOf(const char* script, uint32_t playTime) {
    GameSaveData data;
    GameSaveData::SetText(&data.scriptName, script);
    data.playTimeMs = playTime;
    GameSaveImage image;
    BuildGameSaveImage(data, &image);
    return image;
}

// A working folder with "data", and "resource/003" and "resource/004" built by a test.
class GameSaveLoadersTest : public ::testing::Test {
protected:
    // The pools are set up once for the suite, so the tests share them and none may finalize them
    // itself.
    static void SetUpTestSuite() { ASSERT_TRUE(InitializeMemoryPools(kDefaultMemoryPoolSizes)); }
    static void TearDownTestSuite() { FinalizeMemoryPools(); }

    // previous_ is taken in the initializer list, before the body changes the current directory;
    // taken later it would name the temporary folder.
    GameSaveLoadersTest() : previous_(fs::current_path()), record_(dir_.path() / "data") {
        fs::create_directories(dir_.path() / "resource");
        fs::create_directories(dir_.path() / "data");
        fs::current_path(dir_.path());
    }
    // The archives are released while their folder is still the current one. The body runs before
    // the members are destroyed, so the process has already left the folder when dir_ goes.
    ~GameSaveLoadersTest() override {
        CArchiveDirectionManager::GetInstance().Release();
        fs::current_path(previous_);
    }

    // Builds the archive in memory, writes it to "resource" and makes the manager start afresh. A
    // failed ASSERT in here ends only this helper, and the calling test runs on.
    void WriteArchive(const char* name,
                      const std::vector<std::pair<std::u16string, std::vector<uint8_t>>>& entries) {
        ArchiveWriter writer;
        for (const auto& [entry, bytes] : entries) {
            ASSERT_TRUE(writer.Add(entry, bytes));
        }
        std::vector<uint8_t> image;
        writer.Build(&image);
        std::ofstream out(dir_.path() / "resource" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
        // Closing flushes the stream; the manager must not be initialized while part of the
        // archive is still in the buffer.
        out.close();
        CArchiveDirectionManager::GetInstance().Release();
        CArchiveDirectionManager::GetInstance().Initialize();
    }

    void WriteSave(int32_t slot, const GameSaveImage& image) {
        ASSERT_EQ(WriteGameSaveFile(record_.GameSavePath(slot).c_str(), image), 0);
    }

    // Runs one node through the queue, as the worker would.
    static int32_t RunNode(TlLoaderNode* node) {
        // The queue lives only for this call, so the result is fetched before it goes. Callers
        // pass a node made with new and do not touch it again.
        TlLoaderQueue queue;
        queue.Append(node);
        queue.Pump();
        return queue.GetLastResult();
    }

    // dir_ has to stay declared ahead of record_, whose folder is derived from it during
    // construction.
    testsupport::TempDir dir_;
    fs::path previous_;
    FakeRecord record_;
};

TEST_F(GameSaveLoadersTest, ScriptLoaderStartsInitWithTheArgument) {
    std::string osc;
    std::string error;
    ASSERT_TRUE(osc::BuildOsc("function Init(event) { #0 = event + \"!\" }", &osc, &error));
    WriteArchive("003", {{u"field4b.osc", std::vector<uint8_t>(osc.begin(), osc.end())}});

    Interpreter interpreter;
    EXPECT_EQ(RunNode(new ScriptLoader(&interpreter, "field4b", "opening")), 0);
    // The loader only starts Init. Its body runs in this update, which is why the global is read
    // afterwards: "opening" + "!" gives "opening!".
    interpreter.Update();
    EXPECT_EQ(interpreter.Global(0).View(), "opening!");

    // A script that is not there loads nothing and starts nothing, and the pass goes on.
    EXPECT_EQ(RunNode(new ScriptLoader(&interpreter, "nowhere")), 0);
    // Init of field4b was loaded above, so a count of 0 shows that the failed load also dropped
    // the previous script.
    EXPECT_EQ(interpreter.FunctionCount(), 0);
    EXPECT_EQ(interpreter.ThreadCount(), 0u);
}

TEST_F(GameSaveLoadersTest, SaveLoadReadsTheSlotsFileIntoTheStage) {
    const GameSaveImage image = ImageOf("field4b", 5000);
    WriteSave(10, image);
    auto stage = std::make_shared<GameSaveStage>();
    // The stage is shared with the node, so the test can still read it after the queue has
    // finished with the loader.
    EXPECT_EQ(RunNode(new GameSaveLoadLoader(&record_, 10, stage)), 0);
    EXPECT_EQ(stage->result.load(), 0);
    EXPECT_EQ(stage->image, image);
    EXPECT_EQ(std::string(stage->data.scriptName.data()), "field4b");
    EXPECT_EQ(stage->data.playTimeMs, 5000u);
    EXPECT_EQ(record_.pauses, 1);
}

TEST_F(GameSaveLoadersTest, EventSlotsReadTheEventArchive) {
    const GameSaveImage zero = ImageOf("event-zero", 1);
    const GameSaveImage three = ImageOf("event-three", 3);
    WriteArchive("004", {{u"event0", std::vector<uint8_t>(zero.begin(), zero.end())},
                         {u"event3", std::vector<uint8_t>(three.begin(), three.end())}});
    struct Case {
        int32_t slot;
        const char* script;
    };
    // Slots from 100 up are looked up in the archive by slot minus 100, so 103 reads the entry
    // "event3" and needs no file in the "data" folder.
    for (const Case c : {Case{100, "event-zero"}, Case{103, "event-three"}}) {
        auto stage = std::make_shared<GameSaveStage>();
        EXPECT_EQ(RunNode(new GameSaveLoadLoader(&record_, c.slot, stage)), 0) << c.slot;
        EXPECT_EQ(std::string(stage->data.scriptName.data()), c.script);
    }
    EXPECT_EQ(GameSaveLoadLoader::EventEntryName(100), u"event0");
    EXPECT_EQ(GameSaveLoadLoader::EventEntryName(103), u"event3");
    // A negative slot counts as an event slot, whose entry is never there.
    auto stage = std::make_shared<GameSaveStage>();
    EXPECT_EQ(RunNode(new GameSaveLoadLoader(&record_, -1, stage)), kFileResultMissing);
}

TEST_F(GameSaveLoadersTest, FailedSaveLoadEndsThePassAndStagesOnlyItsResult) {
    GameSaveImage newer = ImageOf("field4b", 1);
    // Raising the first byte to 2 is enough to have the image refused as a newer version.
    newer[0] = 2;
    WriteSave(3, newer);
    {
        std::ofstream out(dir_.path() / "data" / "game4", std::ios::binary);
        out << std::string(100, 'x');
    }
    struct Case {
        int32_t slot;
        int32_t result;
    };
    // Slot 10 has no file, slot 3 holds the altered image and slot 4 holds 100 bytes that form no
    // image, so each failure has its own result code.
    for (const Case c : {Case{10, kFileResultMissing}, Case{3, kGameSaveNewerVersion},
                         Case{4, kGameSaveBadImage}}) {
        auto stage = std::make_shared<GameSaveStage>();
        // Copied before the run, so the comparison below proves that a failed read leaves the
        // staged data as it was and changes only the result.
        const GameSaveData before = stage->data;
        bool laterNodeRan = false;
        TlLoaderQueue queue;
        queue.Append(new GameSaveLoadLoader(&record_, c.slot, stage));
        queue.Append(new Marker(&laterNodeRan));
        queue.Pump();
        EXPECT_EQ(queue.GetLastResult(), c.result) << c.slot;
        EXPECT_EQ(stage->result.load(), c.result) << c.slot;
        EXPECT_EQ(stage->data, before) << c.slot;
        // A nonzero result stops the pass, unlike a missing script, which reports 0 and lets later
        // nodes run.
        EXPECT_FALSE(laterNodeRan) << c.slot;
    }
    EXPECT_EQ(record_.pauses, 0) << "only a read that succeeded pauses";
}

TEST_F(GameSaveLoadersTest, ContinueSaveWritesThenStoresTheSummary) {
    const GameSaveImage image = ImageOf("field4b", 7);
    const GameSaveSummary summary{250, 18000, 2, 3};
    struct Case {
        bool writeSlotList;
        int slotListWrites;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        // A fresh record for each round starts the counters at zero. Both rounds write to the same
        // folder, so the second one replaces the first one's file.
        FakeRecord record(dir_.path() / "data");
        auto* node = new GameSaveSaveLoader(&record, image, summary, c.writeSlotList);
        EXPECT_EQ(RunNode(node), 0);
        GameSaveImage read{};
        // The node was given no slot number; the save is expected in slot 10, the same slot its
        // summary is stored under.
        ASSERT_EQ(ReadGameSaveFile(record.GameSavePath(10).c_str(), &read), 0);
        EXPECT_EQ(read, image);
        ASSERT_EQ(record.summaries.count(10), 1u);
        EXPECT_EQ(record.summaries[10], summary);
        EXPECT_EQ(record.slotListWrites, c.slotListWrites);
        EXPECT_EQ(record.pauses, 1);
    }
}

TEST_F(GameSaveLoadersTest, FailedContinueSaveKeepsTheOldSaveAndSummary) {
    const GameSaveImage old = ImageOf("old", 1);
    WriteSave(10, old);
    // The save folder has gone: no write can succeed.
    FakeRecord gone(dir_.path() / "gone");
    auto* node = new GameSaveSaveLoader(&gone, ImageOf("new", 2), {1, 2, 3, 1}, true);
    TlLoaderQueue queue;
    queue.Append(node);
    bool ran = false;
    queue.Append(new Marker(&ran));
    queue.Pump();
    // The failed write is not passed on as a result: the queue sees 0 and so reaches the Marker,
    // while the summary and the slot list stay untouched.
    EXPECT_EQ(queue.GetLastResult(), 0);
    EXPECT_TRUE(ran) << "the field change behind the save goes on";
    EXPECT_TRUE(gone.summaries.empty());
    EXPECT_EQ(gone.slotListWrites, 0);
    GameSaveImage read{};
    ASSERT_EQ(ReadGameSaveFile(record_.GameSavePath(10).c_str(), &read), 0);
    EXPECT_EQ(read, old);
}

}  // namespace
