/*
 * Drives the achievements object against a store file in a temporary folder and checks the file,
 * the debug lines and the object's flags. An unlock only marks work to do: Update asks for the
 * stats and later stores them, and the callback pump delivers the answers, so most tests advance
 * in frames of Update followed by the pump. Some tests damage or block the store before the first
 * frame, while others call the callback handlers directly with hand-made results. Path, sink and
 * g_Achievements are globals, which the fixture sets up and puts back around each test.
 */
#include "runtime/achievements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ReadFile;

// One run of the program: service up, achievements object, frames, service down.
class AchievementsTest : public ::testing::Test {
protected:
    // The "data" folder is not created here, so a test that stores without making it also shows
    // that storing creates the folder. Path and sink are set before the run starts, so nothing the
    // run does can miss them.
    void SetUp() override {
        store_ = dir_ / "data" / "achievements";
        SetAchievementStorePath(store_.string());
        SetAchievementsDebugSink([this](std::string_view text) { lines_.emplace_back(text); });
        StartRun();
    }
    // The run ends while path and sink are still in place. The sink holds a pointer to this
    // fixture, so it has to be cleared before the fixture is destroyed.
    void TearDown() override {
        EndRun();
        SetAchievementsDebugSink(nullptr);
        SetAchievementStorePath("data/achievements");
    }

    void StartRun() {
        ASSERT_EQ(SteamStartup(), 0);
        g_Achievements = new CAchievements();
    }
    // The object goes before the service it talks to. Clearing the pointer matters because
    // UnlockAchievement looks at it, and because a second delete of null does nothing.
    void EndRun() {
        delete g_Achievements;
        g_Achievements = nullptr;
        SteamAPI_Shutdown();
    }
    // The frame tick's part and the callback pump that follows it.
    void Frame() {
        // Update comes first, so a request it makes is answered by the pump of the same frame;
        // what the answer allows, such as storing, waits for the next Update.
        g_Achievements->Update();
        SteamAPI_RunCallbacks();
    }
    bool Achieved(int number) {
        bool achieved = false;
        EXPECT_TRUE(SteamUserStats()->GetAchievement(AchievementName(number).c_str(), &achieved));
        return achieved;
    }
    bool Logged(std::string_view line) {
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }

    testsupport::TempDir dir_;
    std::filesystem::path store_;
    std::vector<std::string> lines_;
};

TEST_F(AchievementsTest, UnlocksAreStoredAndReadBackInTheNextRun) {
    Frame();  // request; the stats arrive in this frame's pump
    EXPECT_TRUE(g_Achievements->stats_valid());
    UnlockAchievement(0);
    UnlockAchievement(4);
    // Both unlocks are still only in memory; the single store in the next frame writes the two
    // names together.
    EXPECT_FALSE(std::filesystem::exists(store_));
    Frame();  // store
    EXPECT_FALSE(g_Achievements->store_pending());
    EXPECT_EQ(ReadFile(store_), "NEW_ACHIEVEMENT_1_0\nNEW_ACHIEVEMENT_1_4\n");
    EXPECT_TRUE(Logged("StoreStats - success\n"));
    EXPECT_TRUE(Logged("Achievement 'NEW_ACHIEVEMENT_1_4' unlocked!"));
    EXPECT_FALSE(std::filesystem::exists(store_.string() + ".tmp"));

    // A new service and a new object have nothing but the file to learn the unlocks from.
    EndRun();
    StartRun();
    Frame();
    EXPECT_TRUE(Achieved(0));
    EXPECT_FALSE(Achieved(1));
    EXPECT_TRUE(Achieved(4));
}

TEST_F(AchievementsTest, CallbacksArriveOnlyInsideThePump) {
    g_Achievements->Update();
    EXPECT_TRUE(g_Achievements->requested());
    EXPECT_FALSE(g_Achievements->stats_valid());
    SteamAPI_RunCallbacks();
    EXPECT_TRUE(g_Achievements->stats_valid());
    EXPECT_EQ(lines_, std::vector<std::string>{"Received stats and achievements from Steam\n"});
}

TEST_F(AchievementsTest, AnUnlockBeforeTheStatsArriveIsAppliedOnceTheyDo) {
    UnlockAchievement(7);
    EXPECT_TRUE(g_Achievements->store_pending());
    Frame();  // stats arrive at the end of this frame
    EXPECT_TRUE(g_Achievements->store_pending());
    // The early unlock was carried into the stats when they arrived, so it reads as achieved one
    // frame before it is on disk.
    EXPECT_TRUE(Achieved(7));
    Frame();  // the first frame after they arrived stores
    EXPECT_FALSE(g_Achievements->store_pending());
    EXPECT_EQ(ReadFile(store_), "NEW_ACHIEVEMENT_1_7\n");
}

TEST_F(AchievementsTest, AnUnreadableStoreIsAskedForAgainWithABackOff) {
    std::filesystem::create_directories(store_);  // a folder where the file should be
    UnlockAchievement(6);
    // Requests in frames 1, 3, 6, 11, 20, 37: the pause doubles after every failure.
    std::vector<int> failedIn;
    // The gaps between requests are 2, 3, 5, 9 and 17 frames, which is the pause of 1, 2, 4, 8 and
    // 16 plus the frame that makes the request. After frame 37 the pause is 32, so the next
    // request falls in frame 70, beyond this loop.
    for (int frame = 1; frame <= 40; ++frame) {
        const size_t before = lines_.size();
        Frame();
        if (lines_.size() != before) {
            EXPECT_EQ(lines_.back(), "RequestStats - failed, 2\n");
            failedIn.push_back(frame);
        }
    }
    EXPECT_EQ(failedIn, (std::vector<int>{1, 3, 6, 11, 20, 37}));
    EXPECT_FALSE(g_Achievements->stats_valid());
    EXPECT_TRUE(g_Achievements->store_pending());

    // Once the store can be read again the unlock made meanwhile reaches it.
    std::filesystem::remove(store_);
    // Frame 70 is the 30th turn of this loop and the store follows one frame later, so the limit
    // of 40 is enough; it only stops a broken retry from looping for ever.
    for (int frame = 0; frame < 40 && !std::filesystem::is_regular_file(store_); ++frame) {
        Frame();
    }
    EXPECT_TRUE(g_Achievements->stats_valid());
    EXPECT_EQ(ReadFile(store_), "NEW_ACHIEVEMENT_1_6\n");
}

TEST_F(AchievementsTest, TheBackOffStopsGrowingAtItsLongestPause) {
    std::filesystem::create_directories(store_);
    int failures = 0;
    const int frames = 20 * CAchievements::kMaxRetryDelayFrames;
    for (int frame = 0; frame < frames; ++frame) {
        const size_t before = lines_.size();
        Frame();
        // A failed request writes a debug line, so a grown list counts as one failure.
        failures += lines_.size() != before;
        EXPECT_LE(g_Achievements->retry_wait(), CAchievements::kMaxRetryDelayFrames);
    }
    // 1 + 2 + ... + 256 frames for the first nine pauses, then one request per longest pause.
    EXPECT_GE(failures, 9 + (frames - 511) / (CAchievements::kMaxRetryDelayFrames + 1));
    // Counting the request frames too, the nine short pauses take 511 + 9 frames and the tenth
    // request falls in frame 521. The two bounds leave room for those few extra frames.
    EXPECT_LE(failures, 10 + (frames - 511) / CAchievements::kMaxRetryDelayFrames);
}

TEST_F(AchievementsTest, OnlyTheNineKnownNamesAreReadBack) {
    std::filesystem::create_directories(store_.parent_path());
    // Accepted are the name ending in a carriage return and the last one, which has no line end.
    // Refused are a number out of range, a leading zero, lower case and a name without a number.
    std::ofstream(store_) << "NEW_ACHIEVEMENT_1_8\r\nNEW_ACHIEVEMENT_1_9\nNEW_ACHIEVEMENT_1_03\n"
                             "new_achievement_1_2\nNEW_ACHIEVEMENT_1_\nNEW_ACHIEVEMENT_1_1";
    Frame();
    ASSERT_TRUE(g_Achievements->stats_valid());
    for (int number = 0; number < kAchievementCount; ++number) {
        EXPECT_EQ(Achieved(number), number == 8 || number == 1) << number;
    }
    EXPECT_FALSE(SteamUserStats()->SetAchievement("NEW_ACHIEVEMENT_1_9"));
}

// A store that can't be ours would otherwise fail every request for ever, and no unlock
// would ever be stored.
TEST_F(AchievementsTest, AnOversizedStoreReadsAsEmptyAndIsRewritten) {
    std::filesystem::create_directories(store_.parent_path());
    // The name and its line end are 20 bytes, so the file is two bytes over the limit. The name
    // itself is well formed, which shows that size alone decides.
    std::ofstream(store_) << std::string(LocalUserStats::kMaxStoreBytes - 18, '\n')
                          << "NEW_ACHIEVEMENT_1_2\n";
    Frame();
    ASSERT_TRUE(g_Achievements->stats_valid());
    EXPECT_FALSE(Achieved(2)) << "nothing of a store that large is trusted";
    EXPECT_EQ(ReadFile(store_), "");
    UnlockAchievement(3);
    Frame();
    EXPECT_EQ(ReadFile(store_), "NEW_ACHIEVEMENT_1_3\n");
}

TEST_F(AchievementsTest, ADamagedStoreKeepsTheNamesItStillHoldsAndIsRewritten) {
    std::filesystem::create_directories(store_.parent_path());
    // The length is given because the bytes begin with a zero, which would otherwise end the
    // string at once. The last name is cut short, as if a write had stopped halfway.
    std::ofstream(store_, std::ios::binary) << "NEW_ACHIEVEMENT_1_5\n"
                                            << std::string("\x00\x01\x7f\xfe", 4) << "\nNEW_ACHIE";
    Frame();
    ASSERT_TRUE(g_Achievements->stats_valid());
    EXPECT_TRUE(Achieved(5));
    EXPECT_EQ(ReadFile(store_), "NEW_ACHIEVEMENT_1_5\n");
    // The repair happens while the stats are read and does not announce itself as a store, so
    // there is just the one line.
    EXPECT_TRUE(lines_.size() == 1 && lines_[0] == "Received stats and achievements from Steam\n");
}

// The handlers are called directly with a foreign game id, once with success and once with a
// failure, and must ignore both before they log or set a flag.
TEST_F(AchievementsTest, CallbacksOfAnotherGameChangeNothing) {
    UserStatsReceived_t received;
    received.game_id = g_Achievements->game_id() + 1;
    received.result = kResultOK;
    g_Achievements->OnUserStatsReceived(received);
    UserStatsStored_t stored;
    stored.game_id = received.game_id;
    stored.result = kResultInvalidParam;
    g_Achievements->OnUserStatsStored(stored);
    EXPECT_FALSE(g_Achievements->stats_valid());
    EXPECT_TRUE(lines_.empty());
}

// A refused store is handled as if fresh stats had come in: the handler logs the refusal and then
// goes through the received path, which explains the second line and the valid flag without any
// request.
TEST_F(AchievementsTest, AStoreThatFailedValidationMakesTheStatsValidAgain) {
    UserStatsStored_t stored;
    stored.game_id = g_Achievements->game_id();
    stored.result = kResultInvalidParam;
    g_Achievements->OnUserStatsStored(stored);
    EXPECT_TRUE(g_Achievements->stats_valid());
    EXPECT_EQ(lines_, (std::vector<std::string>{"StoreStats - some failed to validate\n",
                                                "Received stats and achievements from Steam\n"}));
}

TEST_F(AchievementsTest, UnlockingAgainStoresAgainAndNothingElse) {
    Frame();
    UnlockAchievement(2);
    Frame();
    lines_.clear();
    // The achievement is already set, so the store is asked for again but no "unlocked!" line
    // follows and the name is not written twice.
    UnlockAchievement(2);
    EXPECT_TRUE(g_Achievements->store_pending());
    Frame();
    EXPECT_FALSE(g_Achievements->store_pending());
    EXPECT_EQ(lines_, std::vector<std::string>{"StoreStats - success\n"});
    EXPECT_EQ(ReadFile(store_), "NEW_ACHIEVEMENT_1_2\n");
}

TEST_F(AchievementsTest, HandlersWriteTheirLinesCutTo127Characters) {
    const uint64_t game = g_Achievements->game_id();
    UserStatsStored_t failed;
    failed.game_id = game;
    failed.result = kResultFail;
    g_Achievements->OnUserStatsStored(failed);
    UserAchievementStored_t progress;
    progress.game_id = game;
    std::snprintf(progress.achievement_name, sizeof(progress.achievement_name), "%s",
                  "NEW_ACHIEVEMENT_1_5");
    progress.current_progress = 3;
    progress.max_progress = 10;
    g_Achievements->OnAchievementStored(progress);
    UserAchievementStored_t long_name;
    long_name.game_id = game;
    // The name fills its buffer except for the last byte, kept for the terminator. With the 13
    // characters in front of it the line is too long and must be cut.
    std::memset(long_name.achievement_name, 'x', sizeof(long_name.achievement_name) - 1);
    g_Achievements->OnAchievementStored(long_name);
    ASSERT_EQ(lines_.size(), 3u);
    EXPECT_EQ(lines_[0], "StoreStats - failed, 2\n");
    EXPECT_EQ(lines_[1], "Achievement 'NEW_ACHIEVEMENT_1_5' progress callback, (3,10)\n");
    EXPECT_EQ(lines_[2].size(), 127u);
    EXPECT_EQ(lines_[2].substr(0, 14), "Achievement 'x");
}

// With the pointer null an unlock has nowhere to go, and the pump has to cope with the object
// being gone. TearDown then deletes null, which is harmless.
TEST_F(AchievementsTest, UnlockWithoutTheObjectDoesNothing) {
    Frame();
    delete g_Achievements;
    g_Achievements = nullptr;
    UnlockAchievement(3);
    SteamAPI_RunCallbacks();
    EXPECT_FALSE(Achieved(3));
}

}  // namespace
