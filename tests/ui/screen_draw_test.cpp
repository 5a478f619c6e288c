/*
 * Draws a screen through ScreenSystem and probes the window to see where its two parts land. The
 * screen's callbacks fill red for the upper part and blue for the lower one over a black
 * background, so a pixel's colour names what reached it. The render context is shared between
 * tests, so TearDown puts twoScreen back to 0. Probes count y from the bottom of the window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "runtime/archive_directory_manager.h"
#include "tests/render/render_fixture.h"
#include "tests/ui/screen_test_support.h"
#include "ui/screen_system.h"

namespace {

using screentest::LoggingScreen;
using Rgba = testsupport::GlContext::Rgba;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// glClear ignores the viewport, so only the scissor bounds the fill. The clear colour stays set
// afterwards, which is why DrawFrame sets black again.
void Fill(float r, float g, float b) {
    glapi::ClearColor(r, g, b, 1.0f);
    glapi::Clear(GL_COLOR_BUFFER_BIT);
}

// The shared render environment lives for the whole program; its programs and cached
// archive directories go back to their pools at the end.
class RenderEnvironmentTeardown : public ::testing::Environment {
public:
    void TearDown() override {
        // GL objects can be given back only while a context exists, so a run without one skips the
        // shutdown.
        if (rendertest::Environment().gl && rendertest::Environment().gl->Ok()) {
            CGraphic::GetInstance().Shutdown();
        }
        CArchiveDirectionManager::GetInstance().Release();
    }
};
// googletest takes ownership of the object and runs its TearDown after the last test.
const auto* const kTeardown = ::testing::AddGlobalTestEnvironment(new RenderEnvironmentTeardown);

// Draws through the real device on llvmpipe: each screen part clears what its scissor box
// lets through, so the probes show where the system put each screen.
class ScreenDrawTest : public rendertest::GlTest {
protected:
    void SetUp() override {
        rendertest::Environment();
        rendertest::GlTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        system.Init(nullptr);
        screen = new LoggingScreen(&system, &log, "S");
        screen->drawUpper = [](RenderContext&) { Fill(1, 0, 0); };
        screen->drawLower = [](RenderContext&) { Fill(0, 0, 1); };
        system.PushScreen(screen);
        // A pushed screen becomes active only in an Update, so this has to come before the first
        // Draw.
        system.Update();
    }
    void TearDown() override {
        system.CloseAllScreens();
        system.Update();
        GetRenderContext().twoScreen = 0;
    }

    void DrawFrame(int twoScreen) {
        GetRenderContext().twoScreen = twoScreen;
        CGraphic& device = CGraphic::GetInstance();
        device.SetScreenSize(rendertest::kSurfaceWidth, rendertest::kSurfaceHeight, 400, 480, 1,
                             0.5f);
        glapi::ClearColor(0, 0, 0, 1);
        device.Clear();
        // Drops the entries of Update and of earlier frames, so Logged speaks of this draw alone.
        log.clear();
        system.Draw();
        glapi::Finish();
    }

    void ExpectPixel(int x, int y, Rgba colour) {
        std::string message;
        EXPECT_TRUE(Gl().Probe(x, y, colour, 2, &message)) << message;
    }

    bool Logged(const std::string& entry) const {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }

    ScreenSystem system;
    LoggingScreen* screen = nullptr;
    std::vector<std::string> log;
};

TEST_F(ScreenDrawTest, TwoScreensStackWithTheLowerOneCentredAtEightyPercent) {
    DrawFrame(1);
    EXPECT_TRUE(Logged("S.DrawUpper"));
    EXPECT_TRUE(Logged("S.DrawLower"));
    // 800 x 480 window: the 400 x 480 picture spans x 200..600.
    ExpectPixel(400, 360, kRed);
    ExpectPixel(210, 250, kRed);
    ExpectPixel(400, 120, kBlue);
    // The lower screen is 80 % of 400, or 320, and starts at 200 + 40, so it spans x 240 to 560.
    // 245 and 555 are just inside; 220 and 580 are in the picture but beside it.
    ExpectPixel(245, 10, kBlue);
    ExpectPixel(555, 10, kBlue);
    ExpectPixel(220, 120, kBlack);  // left of the lower screen's 80 %
    ExpectPixel(580, 120, kBlack);
    ExpectPixel(100, 240, kBlack);  // bar
    ExpectPixel(700, 240, kBlack);
    const RenderContext& context = GetRenderContext();
    EXPECT_EQ(context.screenType, 1);
    EXPECT_FLOAT_EQ(context.screenViewport.x, 240);
    EXPECT_FLOAT_EQ(context.screenViewport.width, 320);
    EXPECT_FLOAT_EQ(context.color[0], 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(ScreenDrawTest, OneScreenDrawsTheUpperScreenAlone) {
    DrawFrame(0);
    EXPECT_TRUE(Logged("S.DrawUpper"));
    EXPECT_FALSE(Logged("S.DrawLower"));
    ExpectPixel(400, 360, kRed);
    ExpectPixel(400, 120, kRed);
    // Points near two opposite corners show that the single screen fills the window without bars.
    ExpectPixel(5, 5, kRed);
    ExpectPixel(795, 475, kRed);
    const RenderContext& context = GetRenderContext();
    EXPECT_EQ(context.screenType, 0);
    EXPECT_FLOAT_EQ(context.screenViewport.width, 800);
    EXPECT_FLOAT_EQ(context.screenViewport.height, 480);
}

TEST_F(ScreenDrawTest, SwitchingBackToOneScreenLeavesNoStaleScissor) {
    DrawFrame(1);
    DrawFrame(0);
    // Both points lie outside the lower screen's x 240 to 560, so a scissor box left from the
    // first frame would keep them from turning red.
    ExpectPixel(220, 120, kRed);
    ExpectPixel(5, 5, kRed);
}

}  // namespace
