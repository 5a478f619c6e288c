// The item menu drawn through the screen system on llvmpipe and probed: the items page
// (slot frames, the cursor, icons, the selected-slot ring, the large item behind its
// window) and the map page's scissor box at two window scales.
//
// The atlas is painted here: texture 1 grey, with the panel background, the slot frames
// and the selected-slot rings (hollow) in colours of their own; the item texture white.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/area_map/area_map.h"
#include "game/inventory/item_dialog.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "runtime/archive_directory_manager.h"
#include "runtime/loader_queue.h"
#include "tests/game/area_map/area_map_fixture.h"
#include "tests/render/render_fixture.h"
#include "tests/ui/screen_test_support.h"
#include "tests/ui/widgets/menu_test_support.h"
#include "ui/kit/common_ui.h"
#include "ui/screen_system.h"
#include "ui/shared_state.h"
#include "ui/text/text_table.h"

namespace {

using Rgba = testsupport::GlContext::Rgba;

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRing{255, 0, 0, 255};
constexpr Rgba kFrame{0, 200, 0, 255};
constexpr Rgba kFrameDimmed{0, 120, 0, 255};  // 200 x 0.6
constexpr Rgba kBackground{60, 60, 140, 255};
constexpr uint32_t kPadDown = 0x800000;

struct Rgb {
    uint8_t r, g, b, a;
};

// Paints the image cell of a part into its atlas; border > 0 leaves the inside clear.
void PaintCell(TextureImage& atlas, int size, int32_t id, Rgb c, int border = 0) {
    const UiPart* part = FindUiPart(id);
    ASSERT_NE(part, nullptr);
    const float u0 = std::min(part->u, part->u + part->uSize);
    const float v0 = std::min(part->v, part->v + part->vSize);
    const int x0 = int(std::lround(u0 * size));
    const int x1 = int(std::lround((u0 + std::fabs(part->uSize)) * size));
    // Rows are stored bottom first: v (from the top) .. v + size is this range of rows.
    const int y0 = int(std::lround((1.0f - v0 - std::fabs(part->vSize)) * size));
    const int y1 = int(std::lround((1.0f - v0) * size));
    uint8_t* pixels = atlas.texture.colour.pixels;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const bool inside = border > 0 && x >= x0 + border && x < x1 - border &&
                                y >= y0 + border && y < y1 - border;
            uint8_t* p = pixels + (y * size + x) * 4;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = inside ? 0 : c.a;
        }
    }
}

void Fill(TextureImage& texture, int size, Rgb c) {
    ASSERT_TRUE(texture.CreateBlank(size, size, GetMemoryPool(MemoryPool::Texture)));
    uint8_t* pixels = texture.texture.colour.pixels;
    for (int i = 0; i < size * size; ++i) {
        pixels[i * 4 + 0] = c.r;
        pixels[i * 4 + 1] = c.g;
        pixels[i * 4 + 2] = c.b;
        pixels[i * 4 + 3] = c.a;
    }
}

class RenderEnvironmentTeardown : public ::testing::Environment {
public:
    void TearDown() override {
        if (rendertest::Environment().gl && rendertest::Environment().gl->Ok())
            CGraphic::GetInstance().Shutdown();
        CArchiveDirectionManager::GetInstance().Release();
    }
};
const auto* const kTeardown = ::testing::AddGlobalTestEnvironment(new RenderEnvironmentTeardown);

class ItemDialogDrawTest : public rendertest::GlTest {
protected:
    void SetUp() override {
        rendertest::Environment();
        GlTest::SetUp();
        if (IsSkipped())
            return;
        // As start-up leaves it: the model matrix and the colour reset.
        GetRenderContext().Reset();
        system.Init(nullptr);
        CommonUi& kit = system.GetCommonUi();
        kit.BuildPartTable();
        kit.Plane().shapePool = GetMemoryPool(MemoryPool::Vertex);
        SetUiPlaneQuad(kit.Plane());
        Fill(kit.AtlasTexture(0), 256, {0, 0, 255, 255});
        Fill(kit.AtlasTexture(1), 512, {80, 80, 80, 255});
        Fill(kit.AtlasTexture(2), 256, {0, 0, 255, 255});
        Fill(kit.ItemTexture(), 256, {255, 255, 255, 255});
        TextureImage& atlas = kit.AtlasTexture(1);
        PaintCell(atlas, 512, 0x733, {60, 60, 140, 255});
        for (int32_t slot = 0; slot < ItemDialog::kSlotCount; ++slot) {
            PaintCell(atlas, 512, 0x712 + slot, {0, 200, 0, 255});
            PaintCell(atlas, 512, 0x718 + slot, {255, 0, 0, 255}, 4);
        }

        links.texts = &texts;  // empty: the probes look at the parts, not at text
        links.kit = &kit;
        links.areaMap = &areaMap;
        links.sharedState = &shared;
        dialog.Reset(links);

        screen = new screentest::LoggingScreen(&system, &log, "Game");
        screen->drawLower = [this](RenderContext& context) {
            dialog.DrawLower(context, system.GetTextDrawer());
            // The page leaves no scissor box and no clip rectangle behind.
            GLint box[4] = {};
            glGetIntegerv(GL_SCISSOR_BOX, box);
            const RenderContext::Rect& vp = context.screenViewport;
            EXPECT_EQ(box[0], GLint(vp.x));
            EXPECT_EQ(box[1], GLint(vp.y));
            EXPECT_EQ(box[2], GLint(vp.width));
            EXPECT_EQ(box[3], GLint(vp.height));
            EXPECT_EQ(context.clipRect.width, context.fullRect.width);
            EXPECT_EQ(context.clipRect.height, context.fullRect.height);
        };
        system.PushScreen(screen);
        system.Update();
    }
    void TearDown() override {
        if (IsSkipped())
            return;
        system.CloseAllScreens();
        system.Update();
        dialog.Release();
        areaMap.Release();
        system.GetCommonUi().Release();
        system.GetTextDrawer().Clear();
        GetRenderContext().twoScreen = 0;
    }

    // One frame of the dialog (input and update), the inputs lasting that frame.
    void Frame() {
        dialog.Input();
        dialog.Update(false);
        menutest::MenuInput::Clear();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void TouchSlot(int32_t slot) {
        const UiPart* part = FindUiPart(0x712 + slot);
        menutest::MenuInput::TouchBegin(part->x, -part->y);
        Frame();
    }

    // Both screens drawn into a window of that size (the surface shows its lower-left
    // 800 x 480 pixels).
    void DrawFrame(int windowWidth = rendertest::kSurfaceWidth,
                   int windowHeight = rendertest::kSurfaceHeight) {
        GetRenderContext().twoScreen = 1;
        CGraphic& device = CGraphic::GetInstance();
        device.SetScreenSize(float(windowWidth), float(windowHeight), 400, 480, 1, 0.5f);
        glapi::ClearColor(0, 0, 0, 1);
        device.Clear();
        system.Draw();
        glapi::Finish();
    }

    // The colour at a point of the upper screen, in its units (y down from the top).
    void ExpectUpper(float x, float y, Rgba colour, const std::string& what) {
        const PixelRect& box = system.GetLayout().upper;
        const float sx = float(box.width) / 400.0f, sy = float(box.height) / 240.0f;
        const int px = int(float(box.x) + x * sx);
        const int py = int(float(box.y) + (240.0f - y) * sy) - 1;
        std::string message;
        EXPECT_TRUE(Gl().Probe(px, py, colour, 6, &message))
            << what << " at (" << x << ", " << y << "): " << message;
    }

    // The colour at a point of the lower screen, in its units (y down from the top).
    void ExpectLower(float x, float y, Rgba colour, const std::string& what) {
        const PixelRect& box = system.GetLayout().lowerScissor;
        const float sx = float(box.width) / 320.0f, sy = float(box.height) / 240.0f;
        const int px = int(float(box.x) + x * sx);
        const int py = int(float(box.y) + (240.0f - y) * sy);
        std::string message;
        EXPECT_TRUE(Gl().Probe(px, py, colour, 6, &message))
            << what << " at (" << x << ", " << y << "): " << message;
    }

    ScreenSystem system;
    screentest::LoggingScreen* screen = nullptr;
    std::vector<std::string> log;
    menutest::MenuInput input;
    TextTable texts;
    AreaMap areaMap;
    SharedState shared;
    ItemDialogLinks links;
    ItemDialog dialog;
};

TEST_F(ItemDialogDrawTest, TheItemsPage) {
    ItemDialogContents contents;
    contents.slots = {2, -1, 5, -1, -1, -1, -1, -1};
    dialog.RestoreContents(contents);
    dialog.Open();
    Frames(10);
    TouchSlot(0);
    Frames(10);
    ASSERT_EQ(dialog.SlotScroll(), 0);
    TouchSlot(2);  // selected slot 2, cursor on it; the strip starts to scroll
    ASSERT_EQ(dialog.SlotScroll(), 12);
    DrawFrame();
    ExpectLower(270, 190, kWhite, "slot 0's large item leaving the window");
    ExpectLower(250, 190, kBackground, "the part of it outside the window");
    menutest::MenuInput::PressPad(kPadDown);
    Frame();  // the cursor moves on to slot 5 (no selection while open)
    ASSERT_EQ(dialog.SlotCursor(), 5);
    ASSERT_EQ(dialog.SelectedSlot(), 2);
    Frames(20);  // the item strip settles on slot 2
    ASSERT_EQ(dialog.SlotScroll(), 128);
    DrawFrame();

    ExpectLower(20, 60, kBackground, "the panel");
    ExpectLower(80, 112, kWhite, "slot 0's icon");
    ExpectLower(145, 112, kFrameDimmed, "slot 1, empty");
    ExpectLower(190, 164, kFrame, "slot 5 under the cursor");
    ExpectLower(60, 164, kFrameDimmed, "slot 3");
    ExpectLower(236, 112, kRing, "the ring round the selected slot 2");
    ExpectLower(106, 112, kBackground, "no ring round slot 0");
    ExpectLower(289, 190, kWhite, "slot 2's item, large");
}

TEST_F(ItemDialogDrawTest, NoSelectedSlotDrawsNoRingAndNoLargeItem) {
    ItemDialogContents contents;
    contents.slots = {2, -1, 5, -1, -1, -1, -1, -1};
    dialog.RestoreContents(contents);
    Frames(10);
    ASSERT_EQ(dialog.SelectedSlot(), -1);
    DrawFrame();
    // Nothing stands in for slot -1: slot 5's frame stays dimmed, no ring anywhere.
    ExpectLower(190, 164, kFrameDimmed, "slot 5");
    for (int32_t slot = 0; slot < ItemDialog::kSlotCount; ++slot) {
        const UiPart* frame = FindUiPart(0x712 + slot);
        ExpectLower(frame->x + 26, -frame->y, kBackground, "beside slot " + std::to_string(slot));
    }
    ExpectLower(289, 190, kBlack, "the large item's window");
}

TEST_F(ItemDialogDrawTest, TheMapPageIsCutToItsBoxAtEveryWindowScale) {
    // One room far larger than the page, entered, so it is drawn white.
    areamaptest::BytesReader reader(areamaptest::MapBytes({"field0a"}, {{-40, -40, 40, 40}}));
    ASSERT_TRUE(areaMap.ReadMap(0, reader.Get()));
    areaMap.SetCurrentRoom(0);
    dialog.SetPage(ItemDialog::kMapPage);
    ASSERT_EQ(dialog.MapIndex(), 0);

    struct Probe {
        float x, y;
        bool inside;
    };
    const Probe edges[] = {
        {39, 150, true},  {37, 150, false},   // left edge at x 38
        {150, 77, true},  {150, 75, false},   // top edge at y 76
        {150, 219, true}, {150, 221, false},  // bottom edge at y 220
        {251, 150, true}, {253, 150, false},  // right edge at x 252
    };
    DrawFrame();  // one pixel a unit
    for (const Probe& p : edges)
        ExpectLower(p.x, p.y, p.inside ? kWhite : kBackground, "1:1");

    DrawFrame(2 * rendertest::kSurfaceWidth, 2 * rendertest::kSurfaceHeight);  // two a unit
    ASSERT_EQ(system.GetLayout().lowerScissor.width, 640);
    for (const Probe& p : edges) {
        if (p.x <= 150)  // the right half lies beyond the surface
            ExpectLower(p.x, p.y, p.inside ? kWhite : kBackground, "2:1");
    }
}

TEST_F(ItemDialogDrawTest, TheDemoDocumentPaperLoadsWithTheDialogAndShowsBehindADocument) {
    const std::string demo = std::string(MORVESSA_TEST_BINARY_DIR) + "/demo/resource/002";
    const std::vector<uint8_t> archive = rendertest::ReadFileBytes(demo);
    ASSERT_FALSE(archive.empty()) << "the demo data is not built: " << demo;
    rendertest::Environment().folder->Write("002", archive);
    std::vector<TlLoaderNode*> batch;
    dialog.Init(batch, links);
    ASSERT_EQ(batch.size(), 6u);
    TlLoaderQueue queue;
    for (TlLoaderNode* node : batch)
        queue.Append(node);
    while (!queue.Step()) {
    }
    ASSERT_EQ(queue.GetLastResult(), 0);

    screen->drawUpper = [this](RenderContext& context) { dialog.DrawUpper(context); };
    dialog.GetItem(48, true);
    Frames(10);
    ASSERT_EQ(dialog.DocumentFade(), 1.0f);
    DrawFrame();
    // The paper at 80 % over black, upright: its rim along the top, dark paper inside.
    ExpectUpper(200, 1, {96, 78, 53, 214}, "the paper's rim");
    ExpectUpper(200, 120, {37, 29, 22, 214}, "the paper");
    ExpectUpper(398, 120, {96, 78, 53, 214}, "the paper's right rim");
    ExpectLower(20, 60, kBackground, "the panel below it");
}

}  // namespace
