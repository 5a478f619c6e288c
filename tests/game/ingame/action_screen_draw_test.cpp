// The in-game screen drawn on llvmpipe through the real screen system: the demo room as the
// build packs it, composed by the post effect with the overlays on top, in both layouts.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "tests/game/ingame/ingame_fakes.h"
#include "tests/render/render_env.h"

namespace {

namespace fs = std::filesystem;
using Rgba = testsupport::GlContext::Rgba;

class ActionScreenDrawTest : public ingametest::InGameHarness {
protected:
    // The GL environment owns the pools and the shader programs for the whole program.
    static void SetUpTestSuite() { rendertest::Environment(); }
    static void TearDownTestSuite() {}

    void SetUp() override {
        if (!rendertest::Environment().gl->Ok()) {
            GTEST_SKIP() << rendertest::Environment().gl->Error();
        }
        const fs::path demo = fs::path(MORVESSA_TEST_BINARY_DIR) / "demo" / "resource";
        for (const char* archive : {"001", "002", "004"}) {
            ASSERT_TRUE(fs::exists(demo / archive)) << "the demo data is not built";
            fs::copy_file(demo / archive, dir_.path() / "resource" / archive,
                          fs::copy_options::overwrite_existing);
        }
        WriteScripts({{"field4b",
                       "function Init(event) {\n LoadField2 \"demo_hall\" \"common\"\n"
                       " WipeIn 0\n}\n"}});
        GetRenderContext().twoScreen = 1;
    }
    void TearDown() override { GetRenderContext().twoScreen = 1; }

    // Runs a new game until the demo room is in and the wipe has cleared.
    void StartInRoom() {
        Start("field4b", "opening", ActionScreen::kNewGameSlot);
        screen->stubFieldLoads = false;
        Frames(6);
        ASSERT_TRUE(screen->IsFieldLoaded());
        ASSERT_EQ(screen->Wipe().Value(), 0.0f);
    }

    void Draw() {
        CGraphic::GetInstance().Clear();
        system.Draw();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // The colour at a point of the upper screen (logical units, y down).
    Rgba Upper(float x, float y) {
        const PixelRect& upper = system.GetLayout().upper;
        return rendertest::Environment().gl->Pixel(
            upper.x + static_cast<int>(x * upper.width / 400.0f),
            upper.y + upper.height - 1 - static_cast<int>(y * upper.height / 240.0f));
    }
    Rgba Lower(float x, float y) {
        const PixelRect& lower = system.GetLayout().lowerScissor;
        return rendertest::Environment().gl->Pixel(
            lower.x + static_cast<int>(x * lower.width / 320.0f),
            lower.y + lower.height - 1 - static_cast<int>(y * lower.height / 240.0f));
    }
    static int Brightness(const Rgba& c) { return c.r + c.g + c.b; }
};

TEST_F(ActionScreenDrawTest, TheRoomComposesUnderTheLetterbox) {
    StartInRoom();
    player->controlLock = true;
    Frames(2);
    Draw();
    // The room shows the right way up: its violet back wall above, the darker checkered
    // floor along the bottom.
    EXPECT_GT(Brightness(Upper(200, 150)), 30) << "the demo room is lit";
    const Rgba wall = Upper(300, 100);
    EXPECT_GT(wall.b, wall.g + 60) << "the back wall";
    EXPECT_GT(wall.r, wall.g + 60) << "the back wall";
    EXPECT_LT(Brightness(Upper(380, 212)), Brightness(wall) / 2) << "the floor below it";
    // The control lock keeps the bars: 16 units of near-black grey along both edges.
    const Rgba top = Upper(200, 8);
    const Rgba bottom = Upper(200, 232);
    for (const Rgba& bar : {top, bottom}) {
        EXPECT_NEAR(bar.r, 10, 3);
        EXPECT_NEAR(bar.g, 10, 3);
        EXPECT_NEAR(bar.b, 10, 3);
    }
    EXPECT_NE(Brightness(Upper(200, 18)), Brightness(top)) << "the bar ends at 16 units";
}

TEST_F(ActionScreenDrawTest, AWipeCoversTheUpperScreenAndDarkensTheLower) {
    StartInRoom();
    Draw();
    const int lit = Brightness(Upper(200, 150));
    ASSERT_GT(lit, 30);
    const int lowerLit = Brightness(Lower(160, 120));
    screen->Wipe().WipeOut(0);
    Frame();
    Draw();
    EXPECT_EQ(Brightness(Upper(200, 150)), 0) << "black once the wipe is done";
    EXPECT_EQ(Brightness(Lower(160, 120)), lowerLit) << "going black leaves the lower screen";
    screen->Wipe().WipeIn(0);
    Frame();
    screen->SetPaused(true);
    Frame();
    Draw();
    EXPECT_LT(Brightness(Upper(200, 150)), lit / 2) << "paused: the picture is darkened";
    screen->SetPaused(false);
}

TEST_F(ActionScreenDrawTest, TheOneScreenLayoutShowsTheUpperScreenAlone) {
    StartInRoom();
    GetRenderContext().twoScreen = 0;
    Draw();
    const PixelRect& upper = system.GetLayout().upper;
    EXPECT_EQ(upper.width, rendertest::kSurfaceWidth);
    EXPECT_EQ(upper.height, rendertest::kSurfaceHeight);
    EXPECT_GT(Brightness(Upper(200, 150)), 30);
}

TEST_F(ActionScreenDrawTest, ABalloonBehindTheCameraIsNotDrawn) {
    StartInRoom();
    Draw();
    const int before = Brightness(Upper(200, 120));
    // Far behind the camera's eye: no place on the screen.
    screen->OpenBalloon("Player", {0.0f, 0.0f, -500.0f}, 3);
    Frames(6);
    ASSERT_EQ(screen->MessageOpenness(), 1.0f);
    Draw();
    EXPECT_EQ(Brightness(Upper(200, 120)), before);
}

}  // namespace
