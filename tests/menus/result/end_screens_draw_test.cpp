// The end-of-game screens drawn through the real device on llvmpipe with the packed demo
// pictures: the result background shows upright over the upper screen, and the ending list
// picks the picture cell of each ending (the ending's own, or the locked one).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "menus/result/ending_list_screen.h"
#include "menus/result/result_screen.h"
#include "menus/save_data/common_data.h"
#include "render/font_map.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "runtime/loader_queue.h"
#include "runtime/memory.h"
#include "tests/render/render_fixture.h"
#include "ui/screen_system.h"

namespace {

using Rgba = testsupport::GlContext::Rgba;

class RenderTeardown : public ::testing::Environment {
public:
    void TearDown() override {
        GetFontMap().Release();
        if (rendertest::Environment().gl && rendertest::Environment().gl->Ok()) {
            CGraphic::GetInstance().Shutdown();
        }
        CArchiveDirectionManager::GetInstance().Release();
    }
};
const auto* const kTeardown = ::testing::AddGlobalTestEnvironment(new RenderTeardown);

class EndScreensDrawTest : public rendertest::GlTest {
protected:
    void SetUp() override {
        rendertest::Environment();
        rendertest::GlTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        const std::filesystem::path demo =
            std::filesystem::path(MORVESSA_TEST_BINARY_DIR) / "demo/resource/002";
        ASSERT_TRUE(std::filesystem::exists(demo)) << "build the demo_data target";
        rendertest::Environment().folder->Write("002", rendertest::ReadFileBytes(demo));
        // As at start-up: identity matrices, white.
        GetRenderContext().Reset();
        // The screens draw on the system's unit plane, which comes from this pool.
        system.Init(GetMemoryPool(MemoryPool::Vertex));
        system.GetCommonUi().BuildPartTable();
        auto record = std::make_unique<CommonData>();
        record->Reset();
        system.SetSaveData(std::move(record));
    }
    void TearDown() override {
        system.CloseAllScreens();
        GetLoaderQueue().Pump();
        system.Update();
        system.ForgetPool();
        GetRenderContext().twoScreen = 0;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            GetLoaderQueue().Pump();
            system.Update();
        }
    }
    void DrawFrame() {
        CGraphic& device = CGraphic::GetInstance();
        device.SetScreenSize(rendertest::kSurfaceWidth, rendertest::kSurfaceHeight, 400, 480, 1,
                             0.5f);
        glapi::ClearColor(1, 0, 1, 1);
        device.Clear();
        system.Draw();
        glapi::Finish();
    }
    void ExpectPixel(int x, int y, Rgba colour, int tolerance) {
        std::string message;
        EXPECT_TRUE(Gl().Probe(x, y, colour, tolerance, &message)) << message;
    }

    ScreenSystem system;
};

TEST_F(EndScreensDrawTest, TheResultBackgroundFillsTheUpperScreenUpright) {
    auto* screen = new ResultScreen(&system, 0, 1000, 50, nullptr, [](int32_t) {});
    system.PushScreen(screen);
    Frames(60);
    ASSERT_EQ(screen->State(), ResultScreen::kWaiting);
    DrawFrame();
    // One screen: the 400 x 240 picture at twice its size, GL rows counted from the bottom.
    // The top of the sky is dark blue, the light stands right of the middle, the land is
    // at the bottom.
    ExpectPixel(20, 476, {18, 22, 60, 255}, 6);
    ExpectPixel(600, 180, {255, 230, 170, 255}, 6);
    ExpectPixel(20, 4, {24, 20, 26, 255}, 6);
}

TEST_F(EndScreensDrawTest, TheEndingListShowsReachedEndingsAndLocksTheOthers) {
    GetRenderContext().twoScreen = 1;
    system.GetSaveData()->bestTimes = {0, 0, 0, 5000};
    auto* screen = new EndingListScreen(&system);
    system.PushScreen(screen);
    Frames(3);
    ASSERT_EQ(screen->ready, 1);
    DrawFrame();
    // The lower screen: 320 units at one pixel each from x 240, its top at y 240. Ending 0's
    // picture (centred at 77, 53, 72 x 96) is locked; its left edge is not covered by the
    // next picture.
    ExpectPixel(240 + 50, 240 - 60, {40, 38, 36, 255}, 6);
    // Ending 3, drawn last and reached, shows its own dark picture: the frame at its left
    // edge and the sky inside.
    ExpectPixel(240 + 188 - 35, 240 - 122, {194, 181, 159, 255}, 6);
    ExpectPixel(240 + 188, 240 - 80, {36, 7, 8, 255}, 12);
}

}  // namespace
