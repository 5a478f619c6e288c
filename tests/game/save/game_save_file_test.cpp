/*
 * Runs the save file writer and reader against real files in a temporary folder, from a plain
 * round trip to a writer killed in mid-cycle. Both calls return 0 on success, and a refused read
 * must leave the caller's image as it was. The images differ only in play time, so comparing whole
 * images tells which write a file holds.
 */
#include "game/save/game_save_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/file_base.h"
#include "runtime/text.h"
#include "tests/support/pool_environment.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The initializer registers the environment before main starts the tests. GoogleTest takes
// ownership of it, so nothing here deletes it.
const auto* const kPoolEnvironment =
    ::testing::AddGlobalTestEnvironment(new testsupport::PoolEnvironment);

// Each byte becomes one UTF-16 unit, which is right for ASCII paths only.
std::u16string Wide(const fs::path& path) {
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

GameSaveImage ImageWithPlayTime(uint32_t ms) {
    GameSaveData data;
    data.playTimeMs = ms;
    GameSaveData::SetText(&data.scriptName, "field4b");
    for (int i = 0; i < GameSaveData::kGameFlagCount; i += 3) {
        data.gameFlags[i] = 1;
    }
    GameSaveImage image;
    BuildGameSaveImage(data, &image);
    return image;
}

void WriteBytes(const fs::path& path, size_t size, char fill) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(size, fill);
}

TEST(GameSaveFileTest, WritesAndReadsBackTheImage) {
    testsupport::TempDir dir;
    const std::u16string path = Wide(dir / "game10");
    const GameSaveImage image = ImageWithPlayTime(1234);
    ASSERT_EQ(WriteGameSaveFile(path.c_str(), image), 0);
    EXPECT_EQ(fs::file_size(dir / "game10"), kGameSaveImageBytes);

    GameSaveImage read{};
    ASSERT_EQ(ReadGameSaveFile(path.c_str(), &read), 0);
    EXPECT_EQ(read, image);
    // A second write replaces the first whole.
    const GameSaveImage second = ImageWithPlayTime(99);
    ASSERT_EQ(WriteGameSaveFile(path.c_str(), second), 0);
    ASSERT_EQ(ReadGameSaveFile(path.c_str(), &read), 0);
    EXPECT_EQ(read, second);
}

TEST(GameSaveFileTest, ReadFailuresLeaveTheImageAlone) {
    testsupport::TempDir dir;
    // 5119 and 5121 are one byte either side of the image size, so a near miss is refused in both
    // directions.
    WriteBytes(dir / "short", 5119, 'x');
    WriteBytes(dir / "long", 5121, 'x');
    WriteBytes(dir / "empty", 0, 'x');
    fs::create_directory(dir / "folder");
    struct Case {
        const char* name;
        int32_t result;
    };
    const Case cases[] = {
        {"missing", kFileResultMissing},  {"short", kGameSaveBadImage},
        {"long", kGameSaveBadImage},      {"empty", kFileResultReadError},
        {"folder", kFileResultReadError},
    };
    for (const Case& c : cases) {
        GameSaveImage image;
        // A fill that is neither zero nor real save data makes even a partial write into the image
        // show up in the comparison.
        image.fill(0x5A);
        const GameSaveImage before = image;
        EXPECT_EQ(ReadGameSaveFile(Wide(dir / c.name).c_str(), &image), c.result) << c.name;
        EXPECT_EQ(image, before) << c.name;
    }
}

TEST(GameSaveFileTest, AFailedWriteKeepsTheOldSave) {
    testsupport::TempDir dir;
    const GameSaveImage old = ImageWithPlayTime(1);
    const std::u16string path = Wide(dir / "game10");
    ASSERT_EQ(WriteGameSaveFile(path.c_str(), old), 0);
    // A folder the save cannot go into.
    const std::u16string nowhere = Wide(dir / "missing" / "game10");
    EXPECT_NE(WriteGameSaveFile(nowhere.c_str(), ImageWithPlayTime(2)), 0);
    GameSaveImage read{};
    ASSERT_EQ(ReadGameSaveFile(path.c_str(), &read), 0);
    EXPECT_EQ(read, old);
}

TEST(GameSaveFileTest, AKilledWriterLeavesTheOldOrTheNewImageWhole) {
    testsupport::TempDir dir;
    const std::u16string path = Wide(dir / "game10");
    const GameSaveImage first = ImageWithPlayTime(1000);
    const GameSaveImage second = ImageWithPlayTime(2000);
    ASSERT_EQ(WriteGameSaveFile(path.c_str(), first), 0);

    // Kill points spread over the writes' whole cycle, the same on every run.
    constexpr int kRounds = 60;
    for (int round = 0; round < kRounds; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            bool signalled = false;
            // The child never leaves this loop, so it cannot return into the test runner; only the
            // parent's SIGKILL ends it.
            for (uint32_t n = 0;; ++n) {
                // Starts with the second image because the file holds the first before round 0, so
                // the alternation changes the content from the first write on.
                WriteGameSaveFile(path.c_str(), n % 2 == 0 ? second : first);
                // Signals once, after one complete write, so the parent's delay is counted from a
                // writer already in its cycle.
                if (!signalled) {
                    (void)!write(ready[1], "r", 1);
                    signalled = true;
                }
            }
        }
        // With the parent's copy of the write end closed, a child that dies early makes the read
        // below return 0 instead of blocking forever.
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the writer started";
        close(ready[0]);
        // Steps of 397 microseconds wrapped at 3000: round 7 waits 2779, round 8 waits 176. No
        // delay repeats within the 60 rounds.
        usleep(static_cast<useconds_t>((round * 397) % 3000));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting for the child's end ensures that no writer is still active when the file is
        // read.
        ASSERT_EQ(waitpid(child, &status, 0), child);

        // This name hides the POSIX read() from here on, so it must stay below the pipe read.
        GameSaveImage read{};
        ASSERT_EQ(ReadGameSaveFile(path.c_str(), &read), 0) << "round " << round;
        ASSERT_TRUE(read == first || read == second) << "round " << round;
    }
}

}  // namespace
