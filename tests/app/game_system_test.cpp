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
#include "runtime/async_task.h"
#include "runtime/file_base.h"
#include "runtime/input_state.h"
#include "runtime/loader_queue.h"
#include "runtime/thread.h"
#include "tests/support/temp_dir.h"
#include "ui/screen_base.h"
#include "ui/screen_system.h"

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

std::vector<std::string> Names(std::span<const GameSystemStep> steps) {
    std::vector<std::string> names;
    for (const GameSystemStep& step : steps) {
        names.emplace_back(step.name);
    }
    return names;
}

// The whole of each list in its order, so a step that goes missing, moves or appears fails.
// Two steps have no counterpart in the engine's own lists: the loader queue is emptied right
// after the worker stops (nodes queued while no worker ran), and the save-file object gives
// its name back while the pools still exist.
TEST(GameSystemSteps, EveryListHoldsItsStepsInOrder) {
    const struct {
        const char* list;
        std::span<const GameSystemStep> steps;
        std::vector<std::string> expected;
    } cases[] = {
        {"start-up",
         InitializeGameSystemSteps(),
         {"SeedRandomAtStartUpStep",
          "InitializeMemoryPoolsStep",
          "InitializeTrigTablesStep",
          "InitializeArchiveCacheStep",
          "InitializeThreadListStep",
          "StartupGraphicStep",
          "AddGameShaderProgramsStep",
          "ClearTextureManagerStep",
          "LoadSoundTablesStep",
          "CreateSoundDeviceStep",
          "ResetPadStateStep",
          "ResetKeyboardStateStep",
          "ResetTouchInputStep",
          "CreateSoundChannelGroupsStep",
          "LoadSoundEffectsStep",
          "ReadGraphicArchiveStep",
          "LoadFontMapStep",
          "CreateAchievementsStep",
          "StartGameStep",
          "StartTaskWorkerStep"}},
        {"start of the game",
         StartGameSteps(),
         {"SeedRandomFromClockStep", "ResetRenderContextStep", "CreateSaveDataStep",
          "InitializeScreenSystemStep", "PushInitializeScreenStep", "LoadTextTableStep"}},
        {"frame tick",
         UpdateGameSystemSteps(),
         {"CheckGraphicActiveStep", "ReleaseInputWithoutFocusStep",
          "CreateSoundDeviceIfMissingStep", "UpdatePadStateStep", "SetKeyboardTimeStepStep",
          "UpdateTouchInputStep", "UpdateSoundChannelGroupsStep", "UpdateScreenSystemStep",
          "UpdateAchievementsStep"}},
        {"shutdown",
         FinalizeGameSystemSteps(),
         {"FinalizeTaskWorkerStep", "ClearLoaderQueueStep", "FinishGameStep",
          "DestroyAchievementsStep", "ClearTouchInputStep", "DestroySoundChannelGroupsStep",
          "ReleaseSoundDeviceStep", "ReleaseSoundResourcesStep", "ReleaseFontMapStep",
          "ClearTexturesStep", "ShutdownGraphicStep", "StopResourceLoaderStep",
          "FinalizeThreadListStep", "ReleaseArchiveCacheStep", "CloseSaveFileStep",
          "FinalizeMemoryPoolsStep", "FreeTrigTablesStep"}},
        {"end of the game",
         FinishGameSteps(),
         {"ReleaseCommonUiStep", "ReleaseAreaMapsStep", "ReleaseSpriteProjectsStep",
          "ClearTextDrawerStep", "ReleaseScreenPlaneStep", "FreeTextTableStep"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Names(c.steps), c.expected) << c.list;
        for (const GameSystemStep& step : c.steps) {
            EXPECT_NE(step.run, nullptr) << c.list << ": " << step.name;
        }
    }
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

// Every engine thread taken by bodies that only end when they are stopped.
class Occupant final : public CThreadBase {
public:
    void Run() override {
        while (!IsStopRequested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};
Occupant g_occupants[kMaxEngineThreads];
void OccupyEveryEngineThreadStep() {
    for (Occupant& occupant : g_occupants) {
        CreateThreadObj(&occupant, 32768);
    }
}

TEST_F(GameRunTest, StartUpFailsWhenTheTaskWorkerCannotStart) {
    std::vector<GameSystemStep> steps(InitializeGameSystemSteps().begin(),
                                      InitializeGameSystemSteps().end());
    ASSERT_EQ(std::string(steps.back().name), "StartTaskWorkerStep");
    steps.insert(steps.end() - 1, GameSystemStep{"Occupy", OccupyEveryEngineThreadStep});

    ::testing::internal::CaptureStderr();
    const bool started = InitializeGameSystem(0, 960.0f, 544.0f, steps);
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(started);
    EXPECT_NE(report.find("task worker could not be started"), std::string::npos) << report;
    EXPECT_EQ(CAsynTask::Get(), nullptr);

    for (Occupant& occupant : g_occupants) {
        occupant.Stop();
    }
    FinalizeGameSystem();
    EXPECT_EQ(g_Achievements, nullptr);
    // The boot screen is still pending: no frame ran. A program starts the game once, and the
    // second start below would drop it from the screen system's lists.
    ASSERT_NE(GetScreenSystem().GetPendingHead(), nullptr);
    delete GetScreenSystem().GetPendingHead();
    // The program's own list still starts the worker.
    EXPECT_TRUE(InitializeGameSystem(0, 960.0f, 544.0f));
    EXPECT_NE(CAsynTask::Get(), nullptr);
    FinalizeGameSystem();
    EXPECT_EQ(CAsynTask::Get(), nullptr);
}

// A loader node that never returns cannot hold the quit: once the limit has passed the
// process ends with a message instead of releasing what the node still uses.
TEST_F(GameRunTest, QuittingWhileATaskNeverEndsEndsTheProcessAfterTheLimit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StopAfter stop(services_.window(), 2);
            stop.on_frame = [](int64_t frame) {
                if (frame == 0) {
                    static bool ran = false;
                    static bool deleted = false;
                    GetLoaderQueue().Push(new WatchedNode(ran, deleted, [] {
                        for (;;) {
                            std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        }
                    }));
                }
            };
            RunGame(&stop);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "has not finished after 5000 ms");
}

// The focus moves only through the window's events, as on a real host: the devices stop
// answering once the window hands out its focus loss. Every key and pad button then reads
// released: held nowhere, pressed nowhere, and released once, on the first frame without the
// focus; on regaining it, what is still held reads newly pressed once.
TEST_F(GameRunTest, WithoutFocusEveryKeyReadsReleasedAndRegainingItPressesHeldKeysAgain) {
    constexpr uint8_t kKeyZ = 0x2C;
    services_.input().SetKey(kKeyZ, true);  // held for the whole run
    const int pad = services_.input().AttachPad({(0x028Eu << 16) | 0x045Eu, true});
    services_.input().Controller(pad)->buttons = platform::kControllerA;  // held throughout
    struct Seen {
        bool focus;
        bool held, pressed, released;
        bool padHeld, padPressed, padReleased;
    };
    std::vector<Seen> seen;
    StopAfter stop(services_.window(), 16);
    stop.on_frame = [&](int64_t frame) {
        seen.push_back({WindowHasFocus, g_keyboardState.IsHeld(kKeyZ),
                        g_keyboardState.IsPressed(kKeyZ), g_keyboardState.IsReleased(kKeyZ),
                        g_padState.IsHeld(kPadA), g_padState.IsPressed(kPadA),
                        g_padState.IsReleased(kPadA)});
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
    EXPECT_TRUE(seen[0].padHeld);
    int unfocused = 0;
    for (size_t i = 1; i < seen.size(); ++i) {
        const Seen& now = seen[i];
        const bool focusChanged = now.focus != seen[i - 1].focus;
        if (!now.focus) {
            ++unfocused;
            EXPECT_FALSE(now.held) << i;
            EXPECT_FALSE(now.pressed) << i;
            EXPECT_EQ(now.released, focusChanged) << i;
            EXPECT_FALSE(now.padHeld) << i;
            EXPECT_FALSE(now.padPressed) << i;
            EXPECT_EQ(now.padReleased, focusChanged) << i;
        } else {
            EXPECT_TRUE(now.held) << i;
            EXPECT_EQ(now.pressed, focusChanged) << i;  // held through the focus change
            EXPECT_FALSE(now.released) << i;
            EXPECT_TRUE(now.padHeld) << i;
            EXPECT_EQ(now.padPressed, focusChanged) << i;
            EXPECT_FALSE(now.padReleased) << i;
        }
    }
    EXPECT_EQ(unfocused, 5);
    // The devices followed the window's focus back.
    EXPECT_TRUE(services_.input().HasFocus());
}

}  // namespace
