// The whole game booted in this process on the demo data with one piece damaged, as the fuzz
// target does: the good data reaches the first room, and the damage that once broke the game
// (each row a finding of the fuzz target, its input made here from the demo data) now only
// costs what it damaged.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/soak/whole_game.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using wholegame::Bytes;

constexpr std::chrono::seconds kFrameBudget{60};

class WholeGame : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path resources = fs::path(MORVESSA_DEMO_RESOURCES);
        ASSERT_TRUE(fs::exists(resources / "001")) << "build the demo_data target";
        std::string error;
        ASSERT_TRUE(world_.Load(resources, dir_.path() / "no-data", error)) << error;
    }

    wholegame::DemoWorld world_;
    testsupport::TempDir dir_;
};

// A new game that writes its continue save in the first room, then a run that continues
// from it; each ends as the program does.
TEST_F(WholeGame, TheGoodDataReachesTheFirstRoomOnANewGameAndOnContinue) {
    const fs::path folder = dir_.path() / "good";
    ASSERT_TRUE(world_.Write(folder, wholegame::DemoWorld::kNone, {}));
    for (int boot = 0; boot < 2; ++boot) {
        EXPECT_TRUE(wholegame::BootInChild(folder, wholegame::kBootFrames, kFrameBudget)) << boot;
        EXPECT_TRUE(fs::exists(folder / "data/game10")) << boot << ": never in a room";
    }
}

// "data" taken by a file: the game tells the player at boot, plays on to the first room
// (whose continue save can't be written) and leaves the file as it was.
TEST_F(WholeGame, ADataFolderThatIsAFileIsToldAndLeftWhole) {
    const fs::path folder = dir_.path() / "file";
    ASSERT_TRUE(world_.Write(folder, wholegame::DemoWorld::kNone, {}));
    const Bytes notAFolder = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'l', 'd', 'e', 'r'};
    ASSERT_TRUE(wholegame::WriteBytes(folder / "data", notAFolder));
    const fs::path trace = dir_.path() / "file.trace";
    EXPECT_TRUE(wholegame::BootInChild(folder, wholegame::kBootFrames, kFrameBudget, trace));
    EXPECT_EQ(wholegame::ReadBytes(folder / "data"), notAFolder);
    const Bytes rows = wholegame::ReadBytes(trace);
    const std::string states(rows.begin(), rows.end());
    EXPECT_NE(states.find("screen.top=MessageBoxScreen"), std::string::npos);
    EXPECT_NE(states.find("game.field=field4b"), std::string::npos) << "never in the first room";
}

}  // namespace
