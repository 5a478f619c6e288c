// Text and menu drawing on llvmpipe: one 40-character line through the text drawer, and a
// lower-screen menu of six captioned panes drawn as a screen draws it each frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "render/font_map.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "render/text_sprite_list.h"
#include "tests/render/render_env.h"
#include "tools/fontbake/font_baker.h"
#include "ui/kit/common_ui.h"
#include "ui/widgets/select_list.h"
#include "ui/widgets/select_list_item.h"

namespace {

// Checked for existence before baking; without this file the benchmarks report an error and are
// skipped.
constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The demo font's make-up: DejaVu Sans at 60 pixels on 1024-texel pages.
struct BenchFont {
    // The steps are chained with &&, so each runs only if the one before succeeded, and ok stays
    // false after any failure.
    BenchFont() {
        std::set<uint32_t> characters;
        fontbake::AddAscii(&characters);
        fontbake::BakeOptions options;
        options.fontPaths = {kSans};
        fontbake::BakedFont font;
        std::string error;
        ok = std::filesystem::exists(kSans) && fontbake::Bake(characters, options, &font, &error) &&
             fontbake::WritePackage(font, &package, &error) &&
             map.Load(package.data(), package.size(), &error);
    }
    // Declared before map, so the bytes are destroyed after it and outlive it even if Load keeps
    // pointers into them.
    std::vector<uint8_t> package;
    CFontMap map;
    bool ok = false;
};

// Returns false when there is no working GL context. Otherwise it gives the device and the GL
// viewport the same surface size, so both agree on the area drawn to.
bool PrepareFrame() {
    rendertest::RenderEnvironment& env = rendertest::Environment();
    if (!env.gl || !env.gl->Ok()) {
        return false;
    }
    CGraphic& device = CGraphic::GetInstance();
    device.SetScreenSize(rendertest::kSurfaceWidth, rendertest::kSurfaceHeight, 400, 240, 1, 1);
    glapi::Viewport(0, 0, rendertest::kSurfaceWidth, rendertest::kSurfaceHeight);
    return true;
}

// Baked on the first call and then shared by both benchmarks. The callers reach it before their
// timed loops, so baking is not measured.
BenchFont& Font() {
    static BenchFont font;
    return font;
}

void BM_AddText40Characters(benchmark::State& state) {
    // The order matters: the font is baked and loaded only once PrepareFrame has found a GL
    // context.
    if (!PrepareFrame() || !Font().ok) {
        state.SkipWithError("no GL context or no font");
        return;
    }
    TextSpriteList drawer;
    drawer.SetFontMap(&Font().map);
    const char16_t* line = u"The lamp flickers; something moves there";  // 40 units
    for (auto _ : state) {
        drawer.AddText(20, 100, 0x000, u"%s", line);
        // Cleared in each round so that sprites don't pile up and make later rounds slower than
        // earlier ones.
        drawer.Clear();
        // Blocks until the GL commands issued so far are done, so their cost falls in the round
        // that issued them.
        glapi::Finish();
    }
    state.SetLabel("one AddText of a 40-character line, its Clear and glFinish");
}
BENCHMARK(BM_AddText40Characters)->Unit(benchmark::kMicrosecond);

void BM_LowerMenuFrame(benchmark::State& state) {
    if (!PrepareFrame() || !Font().ok) {
        state.SkipWithError("no GL context or no font");
        return;
    }
    CommonUi kit;
    kit.BuildPartTable();
    kit.Plane().shapePool = GetMemoryPool(MemoryPool::Vertex);
    SetUiPlaneQuad(kit.Plane());
    // Blank textures of full size take the place of the real atlas, so the benchmark needs no
    // image files.
    for (int t = 0; t < kUiAtlasTextureCount; ++t) {
        kit.AtlasTexture(t).CreateBlank(512, 512, GetMemoryPool(MemoryPool::Texture));
    }
    TextSpriteList drawer;
    drawer.SetFontMap(&Font().map);
    SelectList list;
    list.Init(nullptr, 0);
    const char16_t* captions[6] = {u"New Game",   u"Continue",    u"Options",
                                   u"Key Config", u"Ending List", u"Sound Test"};
    for (int i = 0; i < 6; ++i) {
        // Each pane gets its own pair of parts: pane 0 uses 0x002 and 0x008, pane 5 uses 0x007 and
        // 0x00D.
        list.AddItem(
            new SelectListItemPaneA(i, &kit, 0x002 + i, 0x008 + i, {}, captions[i], 0x111));
    }
    list.SetFocus(0);
    RenderContext& context = GetRenderContext();
    context.Reset();
    context.SetScreen(1);
    for (auto _ : state) {
        list.Update();
        UseSimpleShader();
        context.UploadCameraMatrices();
        context.SetColor(1, 1, 1, 1);
        list.Draw(context);
        // Drops the captions of the frame before; DrawText adds this frame's six again, after the
        // panes they belong to have been drawn.
        drawer.Clear();
        for (int i = 0; i < 4; ++i) {
            drawer.colour[i] = kUiTextColour[i];
        }
        list.DrawText(context, drawer);
        glapi::Finish();
    }
    // The items were built with a pointer to kit, so they are deleted before kit releases its
    // resources.
    drawer.Clear();
    list.DeleteAllItems();
    kit.Release();
    state.SetLabel("six panes with captions per frame, glFinish included");
}
BENCHMARK(BM_LowerMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
