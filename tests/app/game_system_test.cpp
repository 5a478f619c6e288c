#include "app/game_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <functional>
#include <locale>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/app.h"
#include "platform/headless/headless_services.h"
#include "runtime/achievements.h"
#include "runtime/file_base.h"
#include "runtime/input_state.h"
#include "runtime/loader_queue.h"
#include "tests/support/temp_dir.h"

namespace {

int IndexOf(std::span<const GameSystemStep> steps, std::string_view name) {
    for (size_t i = 0; i < steps.size(); ++i) {
        if (name == steps[i].name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST(GameSystemSteps, TheTaskWorkerStartsLastAndStopsFirst) {
    const auto start = InitializeGameSystemSteps();
    const auto stop = FinalizeGameSystemSteps();
    EXPECT_EQ(IndexOf(start, "StartTaskWorkerStep"), static_cast<int>(start.size()) - 1);
    EXPECT_EQ(IndexOf(stop, "FinalizeTaskWorkerStep"), 0);
    EXPECT_EQ(IndexOf(stop, "ClearLoaderQueueStep"), 1);
    // The save-file object gives its name back while the pools still exist.
    EXPECT_EQ(IndexOf(stop, "CloseSaveFileStep") + 1, IndexOf(stop, "FinalizeMemoryPoolsStep"));
    // The achievements exist before the first screen and go before the graphics.
    EXPECT_LT(IndexOf(start, "CreateAchievementsStep"), IndexOf(start, "StartGameStep"));
    EXPECT_LT(IndexOf(stop, "DestroyAchievementsStep"), IndexOf(stop, "ShutdownGraphicStep"));
    EXPECT_EQ(IndexOf(stop, "FreeTrigTablesStep"), static_cast<int>(stop.size()) - 1);
    // The frame tick ends with the achievements.
    const auto tick = UpdateGameSystemSteps();
    EXPECT_EQ(IndexOf(tick, "UpdateAchievementsStep"), static_cast<int>(tick.size()) - 1);
}

TEST(GameSystem, ShutdownIsSafeWhenStartUpNeverRan) {
    FinalizeGameSystem();
    EXPECT_EQ(g_Achievements, nullptr);
    FinalizeGameSystem();
}

// A loader node that reports whether it ran and when it is deleted; `work` runs in Execute.
class WatchedNode final : public TlLoaderNode {
public:
    WatchedNode(bool& ran, bool& deleted, std::function<void()> work = nullptr)
        : ran_(ran), deleted_(deleted), work_(std::move(work)) {}
    ~WatchedNode() override { deleted_ = true; }
    void Execute() override {
        if (work_) {
            work_();
        }
        ran_ = true;
    }

private:
    bool& ran_;
    bool& deleted_;
    std::function<void()> work_;
};

TEST(GameSystem, ShutdownDeletesLoaderNodesThatNoWorkerRan) {
    // Queued while no task worker exists, as after a start-up that failed early.
    bool ran = false;
    bool deleted = false;
    GetLoaderQueue().Append(new WatchedNode(ran, deleted));
    FinalizeGameSystem();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(GetLoaderQueue().IsEmpty());
}

// Stops the game after a number of frames through its own close question.
class StopAfter final : public FrameObserver {
public:
    StopAfter(platform::headless::HeadlessWindow& window, int64_t frames)
        : window_(window), frames_(frames) {}
    void FrameEnded(int64_t frame, bool) override {
        ++seen;
        achievements_existed = achievements_existed && g_Achievements != nullptr;
        if (on_frame) {
            on_frame(frame);
        }
        if (frame + 1 == frames_) {
            window_.SetYesNoAnswer(true);
            platform::Event close;
            close.type = platform::EventType::CloseRequest;
            window_.QueueEvent(close);
        }
    }
    int64_t seen = 0;
    bool achievements_existed = true;
    // Run at the end of every frame.
    std::function<void(int64_t)> on_frame;

private:
    platform::headless::HeadlessWindow& window_;
    int64_t frames_;
};

// The whole game on the headless back end, with its achievements store in a fresh folder.
class GameRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetAchievementStorePath((dir_ / "data" / "achievements").string());
        services_.Install();
    }
    void TearDown() override {
        SetAchievementStorePath("data/achievements");
        WindowHasFocus = true;
    }

    testsupport::TempDir dir_;
    platform::headless::HeadlessServices services_;
};

TEST_F(GameRunTest, TheGameRunsOnTheHeadlessBackEndAndShutsDownCompletely) {
    const std::string c_locale = std::setlocale(LC_ALL, nullptr);
    const std::string cpp_locale = std::locale().name();
    StopAfter stop(services_.window(), 45);
    EXPECT_EQ(RunGame(&stop), 0);
    // The process locale is left as it was.
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), c_locale);
    EXPECT_EQ(std::locale().name(), cpp_locale);
    EXPECT_EQ(stop.seen, 45);
    EXPECT_TRUE(stop.achievements_existed);
    EXPECT_EQ(g_Achievements, nullptr);
    EXPECT_EQ(SteamUserStats(), nullptr);
    const auto state = services_.window().state();
    EXPECT_FALSE(state.created);
    EXPECT_EQ(state.title, u"Morvessa");
    EXPECT_EQ(state.client.width, 960);
    EXPECT_EQ(state.client.height, 544);
}

TEST_F(GameRunTest, ShutdownReleasesWhatTheSaveFileObjectStillHolds) {
    StopAfter stop(services_.window(), 3);
    // A name taken from the Main pool and never closed by the game.
    stop.on_frame = [](int64_t frame) {
        if (frame == 1) {
            GetSaveFileSystem().SetData(u"data/system", nullptr, 0);
            EXPECT_NE(GetSaveFileSystem().GetName(), nullptr);
        }
    };
    RunGame(&stop);
    EXPECT_EQ(GetSaveFileSystem().GetName(), nullptr);
}

TEST_F(GameRunTest, QuittingWaitsForTheLoaderNodeThatIsRunning) {
    bool ran = false;
    bool deleted = false;
    bool services_were_up = false;
    StopAfter stop(services_.window(), 2);
    stop.on_frame = [&](int64_t frame) {
        if (frame == 1) {
            // Still at work on the worker when the close request is answered.
            GetLoaderQueue().Push(new WatchedNode(ran, deleted, [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                services_were_up = g_Achievements != nullptr;
            }));
        }
    };
    RunGame(&stop);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(services_were_up);
}

TEST_F(GameRunTest, WithoutFocusEveryKeyReadsReleasedAndRegainingItPressesHeldKeysAgain) {
    constexpr uint8_t kKeyZ = 0x2C;
    services_.input().SetKey(kKeyZ, true);  // held for the whole run
    struct Seen {
        bool focus, held, pressed;
    };
    std::vector<Seen> seen;
    StopAfter stop(services_.window(), 16);
    stop.on_frame = [&](int64_t frame) {
        seen.push_back(
            {WindowHasFocus, g_keyboardState.IsHeld(kKeyZ), g_keyboardState.IsPressed(kKeyZ)});
        if (frame == 4 || frame == 9) {
            platform::Event focus;
            focus.type =
                frame == 4 ? platform::EventType::FocusLost : platform::EventType::FocusGained;
            services_.window().QueueEvent(focus);
        }
    };
    RunGame(&stop);

    ASSERT_EQ(seen.size(), 16u);
    EXPECT_TRUE(seen[0].held);
    int unfocused = 0;
    for (size_t i = 1; i < seen.size(); ++i) {
        if (!seen[i].focus) {
            ++unfocused;
            EXPECT_FALSE(seen[i].held) << i;
        } else if (!seen[i - 1].focus) {
            EXPECT_TRUE(seen[i].pressed) << i;  // held through the focus change
        } else {
            EXPECT_TRUE(seen[i].held) << i;
            EXPECT_FALSE(seen[i].pressed) << i;
        }
    }
    EXPECT_EQ(unfocused, 5);
}

}  // namespace
