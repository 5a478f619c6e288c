#include "runtime/app/game_system.h"

#include <gtest/gtest.h>

#include <string_view>

#include "platform/headless/headless_services.h"
#include "runtime/achievements.h"
#include "runtime/app/app.h"
#include "tests/support/temp_dir.h"

// Mesa unloads its driver in eglTerminate; the leak reports of the driver's own allocations
// then need the slow unwinder to reach the frames the suppressions name.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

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

// Stops the game after a number of frames through its own close question.
class StopAfter final : public FrameObserver {
public:
    StopAfter(platform::headless::HeadlessWindow& window, int64_t frames)
        : window_(window), frames_(frames) {}
    void FrameEnded(int64_t frame, bool) override {
        ++seen;
        achievements_existed = achievements_existed && g_Achievements != nullptr;
        if (frame + 1 == frames_) {
            window_.SetYesNoAnswer(true);
            platform::Event close;
            close.type = platform::EventType::CloseRequest;
            window_.QueueEvent(close);
        }
    }
    int64_t seen = 0;
    bool achievements_existed = true;

private:
    platform::headless::HeadlessWindow& window_;
    int64_t frames_;
};

TEST(GameSystem, TheGameRunsOnTheHeadlessBackEndAndShutsDownCompletely) {
    testsupport::TempDir dir;
    SetAchievementStorePath((dir / "data" / "achievements").string());
    platform::headless::HeadlessServices services;
    services.Install();
    StopAfter stop(services.window(), 45);
    EXPECT_EQ(RunGame(&stop), 0);
    EXPECT_EQ(stop.seen, 45);
    EXPECT_TRUE(stop.achievements_existed);
    EXPECT_EQ(g_Achievements, nullptr);
    EXPECT_EQ(SteamUserStats(), nullptr);
    const auto state = services.window().state();
    EXPECT_FALSE(state.created);
    EXPECT_EQ(state.title, u"Morvessa");
    EXPECT_EQ(state.client.width, 960);
    EXPECT_EQ(state.client.height, 544);
    SetAchievementStorePath("data/achievements");
}

}  // namespace
