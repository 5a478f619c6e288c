/*
 * Checks the table of UI parts and the kit that hit-tests and draws them. An id carries the group
 * above its low byte and the index in that byte. The table tests and the simple kit tests need no
 * graphics; the drawing tests share a fixture that paints a small atlas, draws on a 400 x 240
 * logical screen and probes the pixels. Table y values run negative downwards, while hit tests,
 * balloons and probes take y positive downwards.
 */
#include "ui/kit/common_ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "tests/render/render_fixture.h"
#include "ui/kit/ui_part_table.h"

namespace {

constexpr float kPi = 3.14159265f;

// ---- The table ----

TEST(UiPartTable, Has350PartsIn21GroupsIndexedByTheLowByte) {
    const int32_t counts[kUiPartGroupCount] = {16, 21, 21, 70, 8,  15, 1, 65, 8, 10, 9,
                                               4,  8,  5,  3,  45, 6,  7, 6,  6, 16};
    std::map<int32_t, int> byTexture;
    int total = 0;
    for (int32_t g = 0; g < kUiPartGroupCount; ++g) {
        // An assertion, so a group of another length ends the test before the loop could read past
        // its parts.
        ASSERT_EQ(kUiPartGroups[g].count, counts[g]) << g;
        for (int32_t i = 0; i < counts[g]; ++i) {
            const UiPart& part = kUiPartGroups[g].parts[i];
            EXPECT_EQ(part.index, i) << g;
            ++byTexture[part.texture];
            ++total;
            if (part.texture >= 0) {
                // Every drawn part has a cell inside its atlas.
                const float u0 = std::min(part.u, part.u + part.uSize);
                // A negative size mirrors the picture, so the low edge is the smaller end: v = 0.5
                // with vSize = -0.03125 gives 0.46875.
                const float v0 = std::min(part.v, part.v + part.vSize);
                EXPECT_GE(u0, 0.0f) << std::hex << ((g << 8) | i);
                EXPECT_GE(v0, 0.0f) << std::hex << ((g << 8) | i);
                EXPECT_LE(u0 + std::fabs(part.uSize), 1.0f) << std::hex << ((g << 8) | i);
                EXPECT_LE(v0 + std::fabs(part.vSize), 1.0f) << std::hex << ((g << 8) | i);
                EXPECT_GT(part.width * part.height, 0.0f) << std::hex << ((g << 8) | i);
            }
        }
        // Index 0 of every group is a marker, all zero but group 12's.
        const UiPart& first = kUiPartGroups[g].parts[0];
        EXPECT_EQ(first.texture, -1);
        EXPECT_EQ(first.x, g == 12 ? 200.0f : 0.0f);
        EXPECT_EQ(first.y, g == 12 ? -240.0f : 0.0f);
    }
    EXPECT_EQ(total, kUiPartCount);
    // The four counts add up to 350, which leaves no part for another texture number; -1 marks
    // parts without a picture.
    EXPECT_EQ(byTexture[0], 62);
    EXPECT_EQ(byTexture[1], 148);
    EXPECT_EQ(byTexture[2], 50);
    EXPECT_EQ(byTexture[-1], 90);
}

TEST(UiPartTable, TheRowsTheKitAndTheMenusRelyOn) {
    struct Row {
        int32_t id;
        UiPart part;
    };
    // Rows list index, texture, x, y, angle, width, height, u, v, uSize and vSize. 0x726 to 0x728
    // form a bar and must meet edge to edge: x 64 to 72, 72 to 236 and 236 to 244. The middle one
    // stretches a narrow cell, the same one that 0x724 uses at 16 wide.
    const Row rows[] = {
        {0x723, {0x23, 1, 40, -88, 0, 8, 24, 0.546875f, 0.125f, 0.015625f, 0.046875f}},
        {0x724, {0x24, 1, 52, -88, 0, 16, 24, 0.5625f, 0.125f, 0.015625f, 0.046875f}},
        {0x725, {0x25, 1, 64, -88, 0, 8, 24, 0.578125f, 0.125f, 0.015625f, 0.046875f}},
        {0x726, {0x26, 1, 68, -88, 0, 8, 24, 0.546875f, 0.125f, 0.015625f, 0.046875f}},
        {0x727, {0x27, 1, 154, -88, 0, 164, 24, 0.5625f, 0.125f, 0.015625f, 0.046875f}},
        {0x728, {0x28, 1, 240, -88, 0, 8, 24, 0.578125f, 0.125f, 0.015625f, 0.046875f}},
        {0x729, {0x29, 1, 140, -88, 0, 208, 24, 0.453125f, 0.890625f, 0.40625f, 0.046875f}},
        {0x72A, {0x2A, -1, 76, -87, 0, 0, 0, 0, 0, 0, 0}},
        {0x72B, {0x2B, -1, 52, -88, 0, 0, 0, 0, 0, 0, 0}},
        {0x72C, {0x2C, 1, 40, -88, 0, 8, 24, 0.546875f, 0.125f, 0.015625f, 0.046875f}},
        {0x72D, {0x2D, 1, 140, -88, 0, 192, 24, 0.5625f, 0.125f, 0.015625f, 0.046875f}},
        {0x72E, {0x2E, 1, 240, -88, 0, 8, 24, 0.578125f, 0.125f, 0.015625f, 0.046875f}},
        {0x72F, {0x2F, 1, 140, -88, 0, 208, 24, 0.359375f, 0.9375f, 0.40625f, 0.046875f}},
        {0x730, {0x30, -1, 76, -87, 0, 0, 0, 0, 0, 0, 0}},
        {0x801, {1, -1, 160, -120, 0, 0, 0, 0, 0, 0, 0}},
        {0x802, {2, -1, 160, -104, 0, 0, 0, 0, 0, 0, 0}},
        {0x803, {3, -1, 124, -144, 0, 0, 0, 0, 0, 0, 0}},
        {0x804, {4, -1, 196, -144, 0, 0, 0, 0, 0, 0, 0}},
        {0x805, {5, 1, 124, -144, 0, 67.2f, 32, 0.5625f, 0, 0.4375f, 0.0625f}},
        {0x806, {6, 1, 196, -144, 0, 67.2f, 32, 0.5625f, 0, 0.4375f, 0.0625f}},
        {0xE02, {2, 0, 392, -232, 0, 16, 16, 0, 0.875f, 0.0625f, 0.0625f}},
        {0xC00, {0, -1, 200, -240, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        const UiPart* p = FindUiPart(row.id);
        ASSERT_NE(p, nullptr) << std::hex << row.id;
        const UiPart& e = row.part;
        EXPECT_EQ(p->index, e.index);
        EXPECT_EQ(p->texture, e.texture) << std::hex << row.id;
        EXPECT_FLOAT_EQ(p->x, e.x) << std::hex << row.id;
        EXPECT_FLOAT_EQ(p->y, e.y) << std::hex << row.id;
        EXPECT_FLOAT_EQ(p->angle, e.angle) << std::hex << row.id;
        EXPECT_FLOAT_EQ(p->width, e.width) << std::hex << row.id;
        EXPECT_FLOAT_EQ(p->height, e.height) << std::hex << row.id;
        EXPECT_FLOAT_EQ(p->u, e.u) << std::hex << row.id;
        EXPECT_FLOAT_EQ(p->v, e.v) << std::hex << row.id;
        EXPECT_FLOAT_EQ(p->uSize, e.uSize) << std::hex << row.id;
        EXPECT_FLOAT_EQ(p->vSize, e.vSize) << std::hex << row.id;
    }
    EXPECT_FLOAT_EQ(FindUiPart(0x722)->vSize, -0.03125f);
    EXPECT_FLOAT_EQ(FindUiPart(0x738)->uSize, -0.125f);
    EXPECT_NEAR(FindUiPart(0x739)->angle, -kPi, 1e-6f);
    EXPECT_LT(FindUiPart(0x739)->uSize, 0.0f);
    EXPECT_NEAR(FindUiPart(0x20D)->angle, -kPi / 2, 1e-6f);
}

TEST(UiPartTable, UnknownIdsFindNothing) {
    // The misses cover a negative id, 21 << 8 just past the last group 20, 0x751 with index 81 in
    // a group of 65, and 0x601 in a group that has only index 0.
    for (int32_t id : {-1, 21 << 8, 0x1510, 0x710 + 0x40 + 1, 0x600 | 1, 0x7FFFFFFF}) {
        EXPECT_EQ(FindUiPart(id), nullptr) << std::hex << id;
    }
}

TEST(CommonUiKit, HitTestIsTheRectangleAroundTheNegatedCentre) {
    CommonUi kit;
    EXPECT_FALSE(kit.HitTestPart(0xE02, {392, 232}));  // nothing before the table is built
    kit.BuildPartTable();
    // The part is 16 x 16 around (392, -232), so with y negated it covers x 384 to 400 and y 224
    // to 240. The corner (384, 240) still counts; 383.9 is just outside.
    EXPECT_TRUE(kit.HitTestPart(0xE02, {392, 232}));
    EXPECT_TRUE(kit.HitTestPart(0xE02, {384, 240}));
    EXPECT_FALSE(kit.HitTestPart(0xE02, {383.9f, 232}));
    EXPECT_FALSE(kit.HitTestPart(0xE02, {392, -232}));
    EXPECT_TRUE(kit.HitTestPart(0x801, {160, 120}));  // a marker: a zero-size rectangle
    EXPECT_FALSE(kit.HitTestPart(0x801, {161, 120}));
    EXPECT_FALSE(kit.HitTestPart(0x1600, {0, 0}));
}

TEST(CommonUiKit, TheSpinnerRunsWhileItsCountdownLasts) {
    CommonUi kit;
    // Each advance uses up one of the three counts and raises the counter; the first one with none
    // left puts it back to 0.
    kit.StartSpinner(3);
    for (int expected : {1, 2, 3, 0, 0}) {
        kit.AdvanceSpinner();
        EXPECT_EQ(kit.spinnerCounter_, expected);
    }
}

// ---- Drawing on llvmpipe ----

class CommonUiDrawTest : public rendertest::GlTest {
protected:
    void SetUp() override {
        rendertest::Environment();
        rendertest::GlTest::SetUp();
        // A skip in the base SetUp ends only that function, so this one has to return too before
        // it touches GL.
        if (IsSkipped())
            return;
        kit.BuildPartTable();
        kit.Plane().shapePool = GetMemoryPool(MemoryPool::Vertex);
        SetUiPlaneQuad(kit.Plane());
        // Atlas 0 white, with the spinner's second cell red. Rows are stored bottom first:
        // the cell's v 0.875 .. 0.9375 from the top is rows 16 .. 31.
        TextureImage& atlas = kit.AtlasTexture(0);
        ASSERT_TRUE(atlas.CreateBlank(256, 256, GetMemoryPool(MemoryPool::Texture)));
        uint8_t* pixels = atlas.texture.colour.pixels;
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                uint8_t* p = pixels + (y * 256 + x) * 4;
                // A cell is 16 of 256 pixels, or 0.0625, so columns 16 to 31 are the cell at u
                // 0.0625. Its neighbour at u 0 stays white, which tells the two apart.
                const bool red = x >= 16 && x < 32 && y >= 16 && y < 32;
                p[0] = 255;
                p[1] = p[2] = red ? 0 : 255;
                p[3] = 255;
            }
        }
        CGraphic& device = CGraphic::GetInstance();
        device.SetScreenSize(rendertest::kSurfaceWidth, rendertest::kSurfaceHeight, 400, 240, 1, 1);
        glapi::Viewport(0, 0, rendertest::kSurfaceWidth, rendertest::kSurfaceHeight);
        glapi::ClearColor(0, 0, 0, 1);
        glapi::Clear(GL_COLOR_BUFFER_BIT);
        RenderContext& context = GetRenderContext();
        context.Reset();
        context.SetScreen(0);
        UseSimpleShader();
        context.UploadCameraMatrices();
        context.UploadModelMatrix();
        context.SetColor(1, 1, 1, 1);
        device.SetDepthState(GL_ALWAYS, false, false);
    }
    // googletest runs TearDown after a skipped SetUp too, so Release has to accept a kit that was
    // never built.
    void TearDown() override { kit.Release(); }

    // Turns logical coordinates with y down into surface pixels with y up: on a surface 480 high,
    // (392, 232) reads pixel (784, 15).
    void ExpectAt(float u, float v, testsupport::GlContext::Rgba colour) {
        std::string message;
        EXPECT_TRUE(Gl().Probe(int(2 * u), rendertest::kSurfaceHeight - 1 - int(2 * v), colour, 8,
                               &message))
            << message << " at (" << u << ", " << v << ")";
    }

    CommonUi kit;
};

constexpr testsupport::GlContext::Rgba kWhite{255, 255, 255, 255};
constexpr testsupport::GlContext::Rgba kRed{255, 0, 0, 255};
constexpr testsupport::GlContext::Rgba kBlack{0, 0, 0, 255};

TEST_F(CommonUiDrawTest, ThePartIsA16By16QuadCentredAt392And232) {
    RenderContext& context = GetRenderContext();
    kit.DrawPartAtOrigin(context, 0xE02);
    glapi::Finish();
    ExpectAt(392, 232, kWhite);
    ExpectAt(385, 225, kWhite);
    ExpectAt(382, 232, kBlack);
    ExpectAt(392, 222, kBlack);
}

TEST_F(CommonUiDrawTest, TheSpinnerShowsItsCellForTheCounter) {
    RenderContext& context = GetRenderContext();
    kit.spinnerCounter_ = 5;  // cell 1, turned by pi / 2
    kit.DrawSpinner(context);
    glapi::Finish();
    // The centre stays in place when the quad turns, so this probe shows which cell was drawn but
    // not its angle.
    ExpectAt(392, 232, kRed);
    glapi::Clear(GL_COLOR_BUFFER_BIT);
    kit.spinnerCounter_ = 4;  // cell 0
    kit.DrawSpinner(context);
    glapi::Finish();
    ExpectAt(392, 232, kWhite);
    glapi::Clear(GL_COLOR_BUFFER_BIT);
    kit.spinnerCounter_ = 0;
    kit.DrawSpinner(context);
    glapi::Finish();
    ExpectAt(392, 232, kBlack);
}

TEST_F(CommonUiDrawTest, AGaugeKeepsItsLeftEdgeAndShowsTheLeftFraction) {
    RenderContext& context = GetRenderContext();
    // 0x701: 100 x 8 at (53, 65); half of it is 50 wide, centred at 28.
    kit.DrawPartGaugeAtOrigin(context, 0x701, 0.5f);
    glapi::Finish();
    // The full gauge runs from 3 to 103, half of it from 3 to 53. Shrinking around the centre
    // would cover 28 to 78 instead, which the probes at 6 and 56 would catch.
    ExpectAt(6, 65, kWhite);
    ExpectAt(50, 65, kWhite);
    ExpectAt(56, 65, kBlack);
    ExpectAt(1, 65, kBlack);
}

TEST_F(CommonUiDrawTest, UnknownIdsAndMarkersDrawNothing) {
    RenderContext& context = GetRenderContext();
    // The first draw also sends the program's state once; the baseline is what a draw of
    // nothing costs after that.
    kit.DrawPartAtOrigin(context, -1);
    const uint64_t before = glapi::CallCount();
    kit.DrawPartAtOrigin(context, -1);
    const uint64_t baseline = glapi::CallCount() - before;
    // Two ids name a group past the last, 0x741 is index 65 in a group of 65, and 0x801 is a
    // marker with texture -1.
    for (int32_t id : {21 << 8, 0x1510, 0x741, 0x801}) {
        const uint64_t start = glapi::CallCount();
        kit.DrawPartAtOrigin(context, id);
        EXPECT_EQ(glapi::CallCount() - start, baseline) << std::hex << id;
    }
}

TEST_F(CommonUiDrawTest, BalloonsAreKeptOnTheScreen) {
    RenderContext& context = GetRenderContext();
    UiPoint corner{-1, -1};
    kit.DrawBalloon(context, 0, {10, 200}, {100, 40}, 1.0f, 1, &corner);
    // Centred on x = 10 the balloon would start at -40, so it is pushed to the margin of 16. It
    // stands 28 above the anchor: 200 - 40 - 28 = 132.
    EXPECT_EQ(corner.x, 16.0f);
    EXPECT_EQ(corner.y, 132.0f);
    kit.DrawBalloon(context, 0, {395, 10}, {100, 40}, 1.0f, 3, &corner);  // below
    // The right margin is 16 as well: 400 - 100 - 16 = 284. Below the anchor the gap is 24, hence
    // 34.
    EXPECT_EQ(corner.x, 284.0f);
    EXPECT_EQ(corner.y, 34.0f);
    kit.DrawBalloon(context, 3, {200, 230}, {100, 40}, 1.0f, 0, &corner);  // centred
    // Here x needs no push, but a centred y of 210 would run off the bottom and becomes 240 - 40 -
    // 16 = 184.
    EXPECT_EQ(corner.x, 150.0f);
    EXPECT_EQ(corner.y, 184.0f);
    corner = {-1, -1};
    // With 0 as the fifth argument the corner is not written, so the -1 set just before has to
    // survive.
    kit.DrawBalloon(context, 0, {200, 200}, {100, 40}, 0.0f, 1, &corner);
    EXPECT_EQ(corner.x, -1.0f);
    UseSimpleShader();
}

}  // namespace
