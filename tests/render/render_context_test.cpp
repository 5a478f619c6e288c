#include "render/render_context.h"

#include <gtest/gtest.h>

#include "render/gl_api.h"
#include "render/shader_program.h"
#include "render/shader_source_file.h"
#include "render/shape.h"
#include "render/texture.h"
#include "tests/render/render_fixture.h"

namespace {

using rendertest::GlTest;

class RenderContextTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped())
            return;
        CGraphic::GetInstance().SetScreenSize(rendertest::kSurfaceWidth, rendertest::kSurfaceHeight,
                                              400, 480, 1, 1);
        UseSimpleShader();
        context.Reset();
        context.SetScreen(0);
    }
    RenderContext context;
};

TEST_F(RenderContextTest, SetScreenSizesTheLogicalScreens) {
    context.SetScreen(1);
    EXPECT_EQ(context.width, 320);
    EXPECT_EQ(context.height, 240);
    EXPECT_EQ(context.fullRect.width, 320);
    EXPECT_EQ(context.clipRect.width, 320);
    context.SetScreen(0);
    EXPECT_EQ(context.width, 400);
    context.SetViewportSize(1, 1024, 512);
    EXPECT_EQ(context.fullRect.width, 1024);
    EXPECT_EQ(context.clipRect.height, 512);
}

TEST_F(RenderContextTest, ContrastIsSentOnlyWhenItChanges) {
    context.SetContrast(1, 0.5f, 0.25f, 0.0f);
    const uint64_t before = glapi::CallCount();
    context.SetContrast(1, 0.5f, 0.25f, 0.0f);
    EXPECT_EQ(glapi::CallCount(), before);
    const ShaderProgram* program = CGraphic::GetInstance().GetCurrentProgram();
    GLfloat sent[4];
    glGetUniformfv(GLuint(program->GetProgram()), program->GetUniformLocation(kUniformGContrast),
                   sent);
    EXPECT_FLOAT_EQ(sent[0], 0.5f);
    EXPECT_FLOAT_EQ(sent[3], 2.0f);
    context.SetContrast(2, 0.5f, 0.25f, 0.0f);
    EXPECT_GT(glapi::CallCount(), before);
}

// Two programs built from the simple program's sources, made current in turn.
class TwoProgramTest : public RenderContextTest {
protected:
    void SetUp() override {
        RenderContextTest::SetUp();
        if (IsSkipped())
            return;
        std::string vertex, fragment;
        ASSERT_TRUE(ReadShaderSourceEntry(u"simple_shader_vsh", &vertex));
        ASSERT_TRUE(ReadShaderSourceEntry(u"simple_shader_fsh", &fragment));
        first.Build(vertex, fragment);
        second.Build(vertex, fragment);
        ASSERT_TRUE(first.Linked() && second.Linked());
        quad.shapePool = GetMemoryPool(MemoryPool::Vertex);
        quad.SetRect(200, 120, 0, 400, 240);
    }
    void TearDown() override {
        quad.Release();
        UseSimpleShader();
    }
    void Use(ShaderProgram& program) {
        glUseProgram(GLuint(program.GetProgram()));
        CGraphic::GetInstance().SetCurrentProgram(&program);
        context.UploadCameraMatrices();
        context.UploadModelMatrix();
        context.SetColor(1, 1, 1, 1);
        context.BindTexture(nullptr);
    }
    // Red of a white quad over the upper screen, drawn with the current program.
    int DrawnRed() {
        CGraphic::GetInstance().Clear();
        quad.Draw();
        return Gl().Pixel(400, 360).r;
    }
    ShaderProgram first, second;
    TlShape quad;
};

// GL keeps uniform values per program: a value the context already sent to one program must
// still reach the next one made current, and is skipped only where it was sent.
TEST_F(TwoProgramTest, ContrastReachesEveryProgram) {
    context.SetLightingMode(1);
    Use(first);
    context.UploadLightingFlag();
    context.SetContrast(2, 0.5f, 0.5f, 0.5f);
    EXPECT_NEAR(DrawnRed(), 128, 2);  // 1^4 x (1 - 0.5)

    Use(second);
    context.UploadLightingFlag();
    context.SetContrast(2, 0.5f, 0.5f, 0.5f);
    EXPECT_NEAR(DrawnRed(), 128, 2);

    // Back on the first program, which holds the value already: no GL call.
    Use(first);
    const uint64_t before = glapi::CallCount();
    context.SetContrast(2, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(glapi::CallCount(), before);
    context.SetContrast(0, 0, 0, 0);
    EXPECT_NEAR(DrawnRed(), 255, 2);
    Use(second);
    EXPECT_NEAR(DrawnRed(), 128, 2);  // the second program keeps its own value
    context.SetContrast(0, 0, 0, 0);
    context.SetLightingMode(0);
    context.UploadLightingFlag();
}

// A use-texture change re-sends the lighting flag; whether it changed is judged by what the
// current program was last sent, not by another program's value.
TEST_F(TwoProgramTest, UseTextureChangeIsJudgedPerProgram) {
    Use(second);
    context.SetContrast(2, 0.5f, 0.5f, 0.5f);  // with lighting still off
    context.SetUseTexture(1);
    Use(first);
    context.SetUseTexture(0);
    context.SetLightingMode(1);
    Use(second);
    context.SetUseTexture(0);  // a change for the second program: isLighting 1 goes along
    EXPECT_NEAR(DrawnRed(), 128, 2);
    context.SetContrast(0, 0, 0, 0);
    context.SetLightingMode(0);
    context.UploadLightingFlag();
}

TEST_F(RenderContextTest, EffectBlendTypes) {
    const std::pair<int, int> table[] = {{0, 1}, {6, 1}, {1, 2}, {2, 4}, {3, 3}, {4, 5}, {7, 8}};
    for (auto [type, mode] : table) {
        context.SetBlendMode(type);
        EXPECT_EQ(GetRenderStateCache().blendMode, mode) << type;
        EXPECT_EQ(context.blendType, type);
    }
    const uint64_t before = glapi::CallCount();
    context.SetBlendMode(5);
    context.SetBlendMode(7);  // already the cached device mode
    EXPECT_EQ(glapi::CallCount(), before);
    EXPECT_EQ(GetRenderStateCache().blendMode, 8);
    context.SetBlendMode(0);
}

TEST_F(RenderContextTest, ClearBuffersKeepsDepthState) {
    const uint64_t before = glapi::CallCount();
    ClearBuffers(0);
    ClearBuffers(8);
    EXPECT_EQ(glapi::CallCount(), before);
    CGraphic::GetInstance().SetDepthState(GL_LESS, true, false);
    ClearBuffers(3);
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LESS);
    EXPECT_FALSE(GetRenderStateCache().depthWrite);
    CGraphic::GetInstance().SetDepthState(GL_ALWAYS, false, false);
}

TEST_F(RenderContextTest, MatrixStackIgnoresOverflowAndUnderflow) {
    context.model.SetIdentity();
    context.Translate({1, 2, 3});
    context.PushMatrix();
    context.Scale({2, 2, 2});
    EXPECT_FLOAT_EQ(context.model.m[0], 2);
    EXPECT_FLOAT_EQ(context.model.m[12], 1);
    context.PopMatrix();
    EXPECT_FLOAT_EQ(context.model.m[0], 1);
    context.PopMatrix();  // empty: nothing happens
    EXPECT_EQ(context.stackDepth, 0);
    for (int i = 0; i < RenderContext::kStackDepth + 3; ++i)
        context.PushMatrix();
    EXPECT_EQ(context.stackDepth, RenderContext::kStackDepth);
}

GLint BoundOn(GLenum unit) {
    glActiveTexture(unit);
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

TEST_F(RenderContextTest, BindTextureUnits) {
    std::vector<uint8_t> png =
        rendertest::MakePng(2, 2, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(12, 200));
    CMemory* main = GetMemoryPool(MemoryPool::Main);
    TextureImage image;
    image.pool = main;
    ASSERT_TRUE(image.texture.Decode(png.data(), png.size(), false));
    context.BindTexture(&image);
    const GLint name = image.texture.colour.glName;
    ASSERT_NE(name, -1);
    // Without a normal map the colour texture goes on both units.
    EXPECT_EQ(BoundOn(GL_TEXTURE0), name);
    EXPECT_EQ(BoundOn(GL_TEXTURE1), name);

    // An empty texture binds nothing instead of leaving the last one in place.
    TextureImage empty;
    context.BindTexture(&empty);
    EXPECT_EQ(BoundOn(GL_TEXTURE0), 0);
    EXPECT_EQ(BoundOn(GL_TEXTURE1), 0);
    context.BindTexture(&image);
    context.BindTexture(nullptr);
    EXPECT_EQ(context.currentTexture, nullptr);
    EXPECT_EQ(BoundOn(GL_TEXTURE0), 0);
    EXPECT_EQ(BoundOn(GL_TEXTURE1), 0);
    image.Release();
}

TEST_F(RenderContextTest, TexturedQuadFillsTheLetterbox) {
    // A 2 x 2 texture: red, green on the top row; blue, white below.
    const std::vector<uint8_t> rows = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    std::vector<uint8_t> png = rendertest::MakePng(2, 2, PNG_COLOR_TYPE_RGB, 8, rows);
    TextureImage image;
    image.pool = GetMemoryPool(MemoryPool::Main);
    ASSERT_TRUE(image.texture.Decode(png.data(), png.size(), false));
    image.texture.colour.sampler.magFilter = GL_NEAREST;
    image.texture.colour.sampler.minFilter = GL_NEAREST;

    CGraphic& device = CGraphic::GetInstance();
    glClearColor(0.2f, 0.2f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
    device.Clear();
    context.UploadCameraMatrices();
    context.SetBlendMode(0);
    context.SetColor(1, 1, 1, 1);
    context.BindTexture(&image);
    context.SetUseTexture(1);
    context.model.SetIdentity();
    context.UploadModelMatrix();
    TlShape quad;
    quad.shapePool = GetMemoryPool(MemoryPool::Vertex);
    quad.SetRect(200, 240, 0, 400, 480);  // the whole logical area
    quad.Draw();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The letterbox spans window x 200 to 600; y is counted from the bottom.
    struct Probe {
        int x, y;
        testsupport::GlContext::Rgba colour;
    };
    const Probe probes[] = {
        {300, 360, {255, 0, 0, 255}}, {500, 360, {0, 255, 0, 255}},
        {300, 120, {0, 0, 255, 255}}, {500, 120, {255, 255, 255, 255}},
        {100, 240, {0, 0, 0, 255}},   {700, 240, {0, 0, 0, 255}},
    };
    for (const Probe& p : probes) {
        std::string message;
        EXPECT_TRUE(Gl().Probe(p.x, p.y, p.colour, 3, &message)) << message;
    }
    quad.Release();
    image.Release();
}

TEST_F(RenderContextTest, ScreenOrthoMapsTheLogicalScreen) {
    Matrix44 projection, view;
    SetScreenOrtho(320, &projection, &view);
    EXPECT_FLOAT_EQ(projection.m[0], 2.0f / 320);
    EXPECT_FLOAT_EQ(projection.m[5], -2.0f / 240);
    EXPECT_FLOAT_EQ(view.m[14], -32);
    // x 320 lands on the right edge, y 240 on the bottom edge.
    EXPECT_FLOAT_EQ(projection.m[0] * 320 + projection.m[12], 1);
    EXPECT_FLOAT_EQ(projection.m[5] * 240 + projection.m[13], -1);
}

}  // namespace
