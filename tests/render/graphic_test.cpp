/*
 * The graphics device is checked through the GL state and pixels it leaves behind. A window size
 * is fitted to the logical area, which sets the viewport and two cameras; blend, depth and culling
 * changes pass through a shared state cache that can skip GL calls; and twelve shader programs are
 * looked up by id. The device and the cache are single instances that live across tests, so a test
 * that changes them puts back what later ones rely on. The first test needs the device not yet
 * started, which makes the order of the tests matter.
 */
#include "render/graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "render/gl_api.h"
#include "render/render_context.h"
#include "render/shader_program.h"
#include "render/shape.h"
#include "tests/render/render_fixture.h"

namespace {

using rendertest::GlTest;

// Runs first in this program: the device has not been started yet.
TEST(GraphicBeforeStartup, SetScreenSizeChangesNothing) {
    rendertest::EnsurePools();
    CGraphic& device = CGraphic::GetInstance();
    // The device is a single instance that later tests start, so this only holds while the test
    // runs before them. Reordering or shuffling the tests stops it here.
    ASSERT_FALSE(device.IsReady());
    // The sizes are usable ones, so the call can only be ignored because the device is not ready.
    device.SetScreenSize(640, 480, 400, 480, 1, 1);
    EXPECT_EQ(device.GetWindowWidth(), 0.0f);
    EXPECT_EQ(device.GetWindowCamera(), nullptr);
}

class GraphicTest : public GlTest {
protected:
    void TearDown() override {
        // Later tests expect the device fitted to the surface again.
        CGraphic::GetInstance().SetScreenSize(rendertest::kSurfaceWidth, rendertest::kSurfaceHeight,
                                              400, 480, 1, 1);
    }
};

// The window size goes in; the viewport rectangle expected from it comes out.
struct LetterboxCase {
    const char* name;
    float windowWidth, windowHeight;
    float x, y, width, height;
};

TEST_F(GraphicTest, LetterboxFitsTheStackedScreens) {
    // The smaller of the two ratios sets the scale. For 800 x 480 these are 800 / 400 = 2 and 480
    // / 480 = 1, so the area stays 400 wide and each side bar is (800 - 400) / 2 = 200.
    const LetterboxCase cases[] = {
        {"equal aspect", 400, 480, 0, 0, 400, 480},
        {"wider: bars left and right", 800, 480, 200, 0, 400, 480},
        {"taller: bars above and below", 400, 960, 0, 240, 400, 480},
        {"odd size", 1001, 480, 300.5f, 0, 400, 480},
    };
    CGraphic& device = CGraphic::GetInstance();
    for (const LetterboxCase& c : cases) {
        SCOPED_TRACE(c.name);
        device.SetScreenSize(c.windowWidth, c.windowHeight, 400, 480, 1, 1);
        EXPECT_FLOAT_EQ(device.GetViewportX(), c.x);
        EXPECT_FLOAT_EQ(device.GetViewportY(), c.y);
        EXPECT_FLOAT_EQ(device.GetViewportWidth(), c.width);
        EXPECT_FLOAT_EQ(device.GetViewportHeight(), c.height);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        // GL takes whole pixels, so the fraction is cut off: 300.5 becomes 300, while the device
        // itself keeps the exact value.
        EXPECT_EQ(viewport[0], GLint(c.x));
        EXPECT_EQ(viewport[2], GLint(c.width));
    }
}

TEST_F(GraphicTest, CamerasMapTheLogicalAreaAndViewportPixels) {
    CGraphic& device = CGraphic::GetInstance();
    // The last two arguments scale the logical area, so the window camera spans 400 x 240 although
    // the viewport stays 400 x 480 pixels.
    device.SetScreenSize(800, 480, 400, 480, 1, 0.5f);
    // The matrices are stored by columns: elements 12 and 13 hold the translation, 0 and 5 the x
    // and y scale.
    const float* w = device.GetWindowCamera()->combined.m;
    // Logical (400, 240) is the lower-right corner with the half-height scale.
    EXPECT_NEAR(w[0] * 400 + w[12], 1.0f, 1e-5f);
    EXPECT_NEAR(w[5] * 240 + w[13], -1.0f, 1e-5f);
    // Logical y 0 is at the top edge, +1, and y 240 at the bottom, -1, so y grows downwards.
    EXPECT_NEAR(w[13], 1.0f, 1e-5f);
    const float* s = device.GetScreenCamera()->projection.m;
    EXPECT_FLOAT_EQ(s[0], 2.0f / 400);
    EXPECT_FLOAT_EQ(s[5], -2.0f / 480);  // y down
    // The depth range runs from -10000 to 10000, which gives -2 / 20000.
    EXPECT_FLOAT_EQ(s[10], -0.0001f);
}

TEST_F(GraphicTest, MinimisedOrUnusableWindowKeepsTheLastCameras) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float windowWidth, windowHeight, logicalWidth, logicalHeight;
    };
    const Case cases[] = {
        {"minimised", 0, 0, 400, 480},
        {"no height", 800, 0, 400, 480},
        {"infinite width", inf, 480, 400, 480},
        {"NaN height", 800, nan, 400, 480},
        {"empty logical area", 800, 480, 0, 480},
    };
    CGraphic& device = CGraphic::GetInstance();
    device.SetScreenSize(800, 480, 400, 480, 1, 1);
    // A copy, not a reference, because the calls below could change the device's own matrix.
    const Matrix44 before = device.GetWindowCamera()->combined;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.SetScreenSize(c.windowWidth, c.windowHeight, c.logicalWidth, c.logicalHeight, 1, 1);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(device.GetWindowCamera()->combined.m[i], before.m[i]);
            // One infinite or NaN element would spoil each vertex multiplied by it, so the screen
            // camera is checked for finite values as well.
            EXPECT_TRUE(std::isfinite(device.GetScreenCamera()->combined.m[i]));
        }
        // The refused size is not stored either: width and viewport still describe the last good
        // 800 x 480 window, with its bar of 200.
        EXPECT_FLOAT_EQ(device.GetWindowWidth(), 800);
        EXPECT_FLOAT_EQ(device.GetViewportX(), 200);
    }
    // Extreme but finite sizes give a viewport GL can take, not an undefined conversion.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Centring the area in this width puts the viewport near x 1.5e38, far beyond what a GLint
    // holds, so the value must be limited before it is converted.
    device.SetScreenSize(3.0e38f, 1.0f, 400, 480, 1, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GraphicMath, LookAtAndOrtho) {
    Matrix44 view;
    MatrixLookAt(&view, {0, 0, 32}, {0, 0, 0}, {0, 1, 0});
    // Looking from z 32 at the origin with y up needs no rotation, only a shift of -32 along z,
    // stored in element 14.
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -32, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(view.m[i], expected[i]) << i;
    // Degenerate input normalises to zero instead of dividing by zero.
    MatrixLookAt(&view, {0, 0, 0}, {0, 0, 0}, {0, 1, 0});
    for (float v : view.m)
        EXPECT_TRUE(std::isfinite(v));

    Matrix44 ortho;
    // The near and far planes lie symmetrically around 0. Element 10 is therefore -2 / 20000, and
    // element 14 is -(10000 - 10000) / 20000, a negative zero.
    MatrixOrtho(&ortho, 0, 400, 0, -480, -10000, 10000);
    EXPECT_FLOAT_EQ(ortho.m[10], -0.0001f);
    EXPECT_EQ(ortho.m[14], 0.0f);
    // Negative and positive zero compare equal, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(ortho.m[14]));
}

// One row holds what GL should report after the mode is set, with the colour and alpha factors
// kept apart.
struct BlendExpectation {
    int mode;
    GLint equation, srcRgb, dstRgb, srcAlpha, dstAlpha;
};

TEST_F(GraphicTest, BlendModesSetTheTable) {
    const BlendExpectation table[] = {
        {0, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_ONE, GL_ZERO},
        {1, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA},
        {2, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE},
        {3, GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE},
        {4, GL_FUNC_ADD, GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_SRC_COLOR},
        {5, GL_FUNC_ADD, GL_ONE_MINUS_DST_COLOR, GL_ZERO, GL_ONE_MINUS_DST_COLOR, GL_ZERO},
        {6, GL_FUNC_ADD, GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_DST_COLOR,
         GL_ONE_MINUS_SRC_COLOR},
        {7, 0x8008, GL_ONE_MINUS_DST_COLOR, GL_ONE, GL_ONE_MINUS_DST_COLOR, GL_ONE},
        {8, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_SRC_ALPHA, GL_ONE},
    };
    // Equation 0x8008 in mode 7 is not among the core GLES 2 equations. Without the extension GL
    // would reject it and the row could not pass.
    ASSERT_TRUE(Gl().HasExtension("GL_EXT_blend_minmax"));
    CGraphic& device = CGraphic::GetInstance();
    for (const BlendExpectation& e : table) {
        SCOPED_TRACE(e.mode);
        // The forced form sends the state to GL even if the cache already holds this mode, so a
        // row cannot pass on a skipped call.
        device.SetBlendMode(e.mode, true);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        GLint v[5];
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &v[0]);
        glGetIntegerv(GL_BLEND_SRC_RGB, &v[1]);
        glGetIntegerv(GL_BLEND_DST_RGB, &v[2]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &v[3]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &v[4]);
        EXPECT_EQ(v[0], e.equation);
        EXPECT_EQ(v[1], e.srcRgb);
        EXPECT_EQ(v[2], e.dstRgb);
        // Mode 8 is the one row whose colour and alpha source factors differ, GL_ONE against
        // GL_SRC_ALPHA, so setting both with a single factor would fail here.
        EXPECT_EQ(v[3], e.srcAlpha);
        EXPECT_EQ(v[4], e.dstAlpha);
        EXPECT_EQ(GetRenderStateCache().blendMode, e.mode);
    }
    // Later tests start from mode 1 again, in GL and in the cache.
    device.SetBlendMode(1, true);
}

TEST_F(GraphicTest, CachedBlendModeMakesNoGlCall) {
    CGraphic& device = CGraphic::GetInstance();
    device.SetBlendMode(1, true);
    uint64_t before = glapi::CallCount();
    device.SetBlendMode(1, false);
    EXPECT_EQ(glapi::CallCount(), before);
    device.SetBlendMode(1, true);
    // The counter was not read again after the skipped call, so the two calls belong to the forced
    // one: the equation and the factors.
    EXPECT_EQ(glapi::CallCount(), before + 2);
    // A mode outside the table only moves the cache.
    before = glapi::CallCount();
    device.SetBlendMode(9, false);
    EXPECT_EQ(glapi::CallCount(), before);
    EXPECT_EQ(GetRenderStateCache().blendMode, 9);
    // The cache now says 9, so this call is not skipped even without forcing, and cache and GL
    // agree again.
    device.SetBlendMode(1, false);
}

TEST_F(GraphicTest, ClearRestoresDepthStateInGlAndCache) {
    CGraphic& device = CGraphic::GetInstance();
    // Depth writes are off on purpose. glClear obeys the depth mask, so clearing depth needs
    // writes switched on for a moment and then switched back.
    device.SetDepthState(GL_LESS, true, false);
    device.Clear();
    GLint func = 0;
    // Starts at the opposite of the expected value, so a query that writes nothing cannot pass.
    GLboolean mask = GL_TRUE;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(func, GL_LESS);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(mask, GL_FALSE);
    const RenderStateCache& cache = GetRenderStateCache();
    EXPECT_EQ(cache.depthFunc, unsigned(GL_LESS));
    EXPECT_TRUE(cache.depthTest);
    // The cache has to match GL, or the next depth change could be skipped wrongly.
    EXPECT_FALSE(cache.depthWrite);
    device.SetDepthState(GL_ALWAYS, false, false);
}

// Culling goes through the cache like blending: the field switches it on and the draw list
// off each frame, and an unchanged flag costs no GL call. A quad drawn mirrored (as the
// actors facing left are) shows its back and is culled only while culling is on.
TEST_F(GraphicTest, CullingIsCachedAndCullsBackFaces) {
    CGraphic& device = CGraphic::GetInstance();
    const RenderStateCache& cache = GetRenderStateCache();
    // Relies on culling having been left off by whatever ran before.
    EXPECT_FALSE(cache.culling);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint face = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(face, GL_BACK);

    UseSimpleShader();
    RenderContext& context = GetRenderContext();
    context.Reset();
    context.UploadCameraMatrices();
    context.SetColor(1, 1, 1, 1);
    context.SetUseTexture(0);
    // Without a texture the quad comes out in plain white, which the pixel test below depends on.
    context.BindTexture(nullptr);
    TlShape quad;
    // The vertices come from the Vertex pool, and the Release at the end of the test gives them
    // back.
    quad.shapePool = GetMemoryPool(MemoryPool::Vertex);
    quad.SetRect(0, 0, 0, 40, 40);
    // Draws the quad at (x, 120) in logical units, mirrored or not; the window pixel at its
    // centre tells whether it was drawn.
    auto drawn = [&](float x, bool mirrored) {
        // Clearing before each draw keeps the quad of an earlier case from passing for this one.
        device.Clear();
        context.model.SetIdentity();
        context.Translate({x, 120, 0});
        // The scale comes after the translation so that it mirrors the quad around its own origin.
        // The other way round the offset would be flipped as well, and x 100 would end up at -100,
        // outside the view.
        context.Scale({mirrored ? -1.0f : 1.0f, 1, 1});
        context.UploadModelMatrix();
        quad.Draw();
        // The viewport starts 200 pixels from the left, so x 100 is read at pixel 300. GL rows
        // count from the bottom, so logical y 120 is row 480 - 120 = 360.
        return Gl().Pixel(200 + int(x), 360).r > 128;
    };
    struct Case {
        bool culling, mirrored, drawn;
    };
    // Only the last case, mirrored with culling on, should vanish. The other three show that
    // mirroring or culling alone hides nothing.
    const Case cases[] = {
        {false, false, true}, {false, true, true}, {true, false, true}, {true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "culling " << c.culling << " mirrored " << c.mirrored);
        device.SetCulling(c.culling);
        EXPECT_EQ(cache.culling, c.culling);
        EXPECT_EQ(bool(glIsEnabled(GL_CULL_FACE)), c.culling);
        EXPECT_EQ(drawn(100, c.mirrored), c.drawn);
    }
    // The last case left culling on, so setting it again must cost nothing, and switching it off
    // exactly one call.
    const uint64_t before = glapi::CallCount();
    device.SetCulling(true);
    EXPECT_EQ(glapi::CallCount(), before);
    device.SetCulling(false);
    EXPECT_EQ(glapi::CallCount(), before + 1);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    quad.Release();
}

TEST_F(GraphicTest, ClearPaintsTheBarsToo) {
    CGraphic& device = CGraphic::GetInstance();
    device.SetScreenSize(800, 480, 400, 480, 1, 1);
    // Red is painted first, so a pixel that Clear misses stays visible.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
    // glClear is limited by the scissor box. If Clear left this 10 x 10 box active, both probes
    // would still find red.
    glScissor(300, 100, 10, 10);
    device.Clear();
    std::string message;
    // The left bar covers x 0..200, so this probe lies in it; the next one, at x 400, is inside
    // the viewport.
    EXPECT_TRUE(Gl().Probe(50, 240, {0, 0, 0, 255}, 2, &message)) << message;
    EXPECT_TRUE(Gl().Probe(400, 240, {0, 0, 0, 255}, 2, &message)) << message;
    // Clear leaves the scissor test off rather than restoring it.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

struct ProgramFeed {
    int id;
    std::vector<int> uniforms;    // standard uniforms the draw code sends to this program
    std::vector<int> attributes;  // standard attributes its vertex lists feed
};

// Every program links from the packed sources, shares the bound attribute layout, and keeps
// active (so locatable) each name the draw code feeds it.
TEST_F(GraphicTest, AllTwelveProgramsLinkAndTakeWhatTheDrawCodeSends) {
    const std::vector<int> textured = {kUniformMtxPrj, kUniformMtxView,  kUniformMtxMdl,
                                       kUniformMtxUV,  kUniformGColor,   kUniformSampler,
                                       kUniformUsetex, kUniformAlphaTest};
    const std::vector<int> lit = {kUniformMtxPrj,    kUniformMtxView,     kUniformMtxMdl,
                                  kUniformMtxUV,     kUniformGColor,      kUniformGColorRate,
                                  kUniformGContrast, kUniformGShineColor, kUniformGSpecularPower,
                                  kUniformSampler,   kUniformSampler2,    kUniformUsetex,
                                  kUniformAlphaTest, kUniformIsLighting,  kUniformGLights};
    const std::vector<int> all = {kAttribPosition, kAttribNormal, kAttribTexcoord, kAttribColor,
                                  kAttribColor2};
    const std::vector<int> sprite = {kAttribPosition, kAttribTexcoord, kAttribColor};
    // Programs 1 and 3 take projection and view as one combined matrix, the others as two. Program
    // 3 has an offset in place of a model matrix, and program 7 is sent no colour.
    const ProgramFeed table[] = {
        {0, {kUniformMtxPrj, kUniformMtxView, kUniformMtxMdl, kUniformGColor}, {kAttribPosition}},
        {1, {kUniformMtxPrjView, kUniformMtxMdl, kUniformGColor}, {kAttribPosition}},
        {2,
         {kUniformMtxPrj, kUniformMtxView, kUniformMtxMdl, kUniformGColor},
         {kAttribPosition, kAttribColor}},
        {3,
         {kUniformMtxPrjView, kUniformGColor, kUniformOffset, kUniformSampler},
         {kAttribPosition, kAttribTexcoord}},
        {4, textured, sprite},
        {5, textured, {kAttribPosition, kAttribTexcoord, kAttribColor, kAttribColor2}},
        {6,
         {kUniformMtxPrj, kUniformMtxView, kUniformMtxMdl, kUniformGColor, kUniformPaletteNo,
          kUniformSampler, kUniformSampler2, kUniformAlphaTest},
         sprite},
        {7,
         {kUniformMtxPrj, kUniformMtxView, kUniformMtxMdl, kUniformSampler, kUniformAlphaTest},
         sprite},
        {8,
         {kUniformMtxPrj, kUniformMtxView, kUniformMtxMdl, kUniformMtxUV, kUniformGColor,
          kUniformUsetex, kUniformSampler, kUniformAlphaTest, kUniformIsLighting,
          kUniformGContrast},
         sprite},
        {9, lit, all},
        {10,
         {kUniformMtxPrj, kUniformMtxView, kUniformMtxMdl, kUniformMtxUV, kUniformGColor,
          kUniformSampler, kUniformUsetex, kUniformAlphaTest},
         sprite},
        {11, lit, all},
    };
    CGraphic& device = CGraphic::GetInstance();
    ASSERT_EQ(device.GetProgramCount(), 12u);
    for (const ProgramFeed& feed : table) {
        SCOPED_TRACE(feed.id);
        const ShaderProgram* program = device.GetProgram(feed.id);
        ASSERT_NE(program, nullptr);
        EXPECT_TRUE(program->Linked());
        // The GLSL linker may drop a uniform the shader does not use. Its location is then -1 and
        // values sent to it vanish without an error, so only this check would notice.
        for (int u : feed.uniforms)
            EXPECT_TRUE(program->HasUniform(u)) << StandardUniformName(u);
        // Each attribute sits at the location equal to its own number in every program, so the
        // same vertex setup works whichever one is current.
        for (int a : feed.attributes)
            EXPECT_EQ(program->GetAttribLocation(a), a) << StandardAttributeName(a);
        // Only the lit programs read a normal map.
        EXPECT_EQ(program->GetNormalMapFlagLocation() != -1, feed.id == 9 || feed.id == 11);
    }
}

TEST_F(GraphicTest, RegisteringAnIdTwiceKeepsTheFirstProgram) {
    CGraphic& device = CGraphic::GetInstance();
    ShaderProgram* first = device.GetProgram(8);
    const uint64_t before = glapi::CallCount();
    // The id is already taken, so nothing may be compiled: the call count stays the same and
    // pointers handed out earlier still name the registered program.
    device.AddShaderProgram(8, u"clear_shader_vsh", u"clear_shader_fsh");
    EXPECT_EQ(device.GetProgram(8), first);
    EXPECT_EQ(glapi::CallCount(), before);
}

TEST_F(GraphicTest, UseShaderMakesTheProgramCurrent) {
    UseLightingShader();
    EXPECT_EQ(CGraphic::GetInstance().GetCurrentProgram(), CGraphic::GetInstance().GetProgram(11));
    // The location follows the current program: program 11 has the colour rate uniform, and
    // program 8 gives -1.
    EXPECT_NE(GetColorRateUniform(), -1);
    UseSimpleShader();
    EXPECT_EQ(CGraphic::GetInstance().GetCurrentProgram(), CGraphic::GetInstance().GetProgram(8));
    EXPECT_EQ(GetColorRateUniform(), -1);
}

TEST_F(GraphicTest, MissingSourcesFailToLinkWithoutCrashing) {
    ShaderProgram program;
    // The failure is reported on stderr, which is captured so that its text can be checked.
    testing::internal::CaptureStderr();
    program.Load(u"no_such_vsh", u"no_such_fsh");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(program.Linked());
    EXPECT_NE(log.find("link"), std::string::npos);
    // GL ignores values sent to location -1, so drawing code can go on with a program that did not
    // link.
    EXPECT_EQ(program.GetUniformLocation(kUniformGColor), -1);
    // Leaves a linked program current for whatever runs next.
    UseSimpleShader();
}

}  // namespace
