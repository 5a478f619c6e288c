#include "render/post_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/gl_api.h"
#include "render/render_context.h"
#include "render/shape.h"
#include "runtime/loader_queue.h"
#include "tests/render/render_fixture.h"
#include "tools/pack/archive_writer.h"

namespace {

using Rgba = testsupport::GlContext::Rgba;

void PutF32(std::vector<uint8_t>& b, size_t at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(bits >> (8 * i));
}

std::vector<uint8_t> Record() {
    std::vector<uint8_t> r(30, 0);
    PutF32(r, 0, 0.5f);
    r[4] = 255, r[5] = 128, r[6] = 0, r[7] = 51;
    PutF32(r, 8, 2.0f);
    r[12] = 10, r[13] = 20, r[14] = 30, r[15] = 255;
    r[16] = 0xAA, r[17] = 0xBB;
    PutF32(r, 18, 0.1f);
    PutF32(r, 22, 0.2f);
    PutF32(r, 26, 0.3f);
    return r;
}

TEST(PostEffectParams, RecordFieldByField) {
    PostEffect effect;
    EXPECT_FLOAT_EQ(effect.GetGlowThreshold(), 0.8f);
    EXPECT_FLOAT_EQ(effect.GetGlowStrength(), 0.6f);
    std::vector<uint8_t> record = Record();
    record.push_back(0x77);  // the next field of the file is not read
    EXPECT_EQ(effect.ReadParams(record), 30u);
    EXPECT_FLOAT_EQ(effect.GetGlowThreshold(), 0.5f);
    EXPECT_FLOAT_EQ(effect.GetGlowColour()[0], 1.0f);
    EXPECT_FLOAT_EQ(effect.GetGlowColour()[1], 128 / 255.0f);
    EXPECT_FLOAT_EQ(effect.GetGlowColour()[2], 0.0f);
    EXPECT_FLOAT_EQ(effect.GetGlowStrength(), 0.2f);
    EXPECT_FLOAT_EQ(effect.GetNoiseScale(), 2.0f);
    EXPECT_FLOAT_EQ(effect.GetNoiseColour()[0], 10 / 255.0f);
    EXPECT_FLOAT_EQ(effect.GetNoiseColour()[2], 30 / 255.0f);
    EXPECT_FLOAT_EQ(effect.GetNoiseStrength(), 1.0f);
    EXPECT_FLOAT_EQ(effect.GetFieldContrast()[0], 0.1f);
    EXPECT_FLOAT_EQ(effect.GetFieldContrast()[1], 0.2f);
    EXPECT_FLOAT_EQ(effect.GetFieldContrast()[2], 0.3f);

    // A short record, or one with a number that is not finite, changes nothing.
    PostEffect untouched;
    const std::vector<uint8_t> full = Record();
    const std::vector<uint8_t> shortRecord(full.begin(), full.begin() + 29);
    EXPECT_EQ(untouched.ReadParams(shortRecord), 0u);
    std::vector<uint8_t> bad = Record();
    PutF32(bad, 22, NAN);
    EXPECT_EQ(untouched.ReadParams(bad), 0u);
    EXPECT_FLOAT_EQ(untouched.GetGlowThreshold(), 0.8f);
    EXPECT_FLOAT_EQ(untouched.GetFieldContrast()[1], 0.0f);
}

TEST(PostEffectPlan, PassesAndValues) {
    PostEffect effect;
    struct Case {
        const char* name;
        float strength, darkFade, darkening, tintA;
        bool glowOn, chainBuilt;
        bool aberration, darkening_, glow, tint, noiseMoves;
        float darkeningAlpha;
        float glowColour[4];
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, 0, true, true, false, false, true, false, true, 0, {1, 1, 1, 0.6f}},
        {"aberration", 1, 0, 0, 0, true, true, true, false, true, false, true, 0, {1, 1, 1, 0.6f}},
        {"darkened",
         0,
         0,
         0.5f,
         0,
         true,
         true,
         false,
         true,
         true,
         false,
         false,
         0.25f,
         {1, 1, 1, 0.3f}},
        {"dark fade to white",
         0,
         1,
         0,
         0,
         false,
         true,
         false,
         false,
         true,
         false,
         true,
         0,
         {1, 1, 1, 1}},
        {"glow switched off", 0, 0, 0, 0, false, true, false, false, false, false, true, 0, {}},
        {"no chain this frame", 0, 1, 0, 0, true, false, false, false, false, false, true, 0, {}},
        {"tint", 0, 0, 0, 0.5f, true, true, false, false, true, true, true, 0, {1, 1, 1, 0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PostEffect::Plan plan = effect.MakePlan(c.strength, false, c.glowOn, c.darkFade,
                                                      c.darkening, c.tintA, c.chainBuilt);
        EXPECT_EQ(plan.aberration, c.aberration);
        EXPECT_EQ(plan.darkening, c.darkening_);
        EXPECT_FLOAT_EQ(plan.darkeningAlpha, c.darkeningAlpha);
        EXPECT_EQ(plan.glow, c.glow);
        EXPECT_EQ(plan.tint, c.tint);
        EXPECT_EQ(plan.noiseMoves, c.noiseMoves);
        if (c.glow) {
            for (int i = 0; i < 4; ++i)
                EXPECT_FLOAT_EQ(plan.glowColour[i], c.glowColour[i]) << i;
        }
    }
    // Strength 1 moves the red and blue copies 0.02 of the quad, 8 of its 400 units.
    const PostEffect::Plan plan = effect.MakePlan(1, false, true, 0, 0, 0, true);
    EXPECT_FLOAT_EQ(plan.copyOffset[0] * 400, 8);
    EXPECT_FLOAT_EQ(plan.copyOffset[1], 0);
    EXPECT_FLOAT_EQ(plan.copyOffset[2] * 400, -8);
    // A glow strength of 0 from the field file leaves only the dark fade's glow.
    std::vector<uint8_t> record = Record();
    record[7] = 0;
    effect.ReadParams(record);
    EXPECT_FALSE(effect.MakePlan(0, false, true, 0, 0, 0, true).glow);
    EXPECT_TRUE(effect.MakePlan(0, false, true, 0.5f, 0, 0, true).glow);
}

// The upper screen alone, 400 x 240 units shown at twice the size over the whole surface.
class PostEffectDraw : public rendertest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped())
            return;
        CGraphic::GetInstance().SetScreenSize(rendertest::kSurfaceWidth, rendertest::kSurfaceHeight,
                                              400, 240, 1, 1);
        UseSimpleShader();
        context.Reset();
        context.SetScreen(0);
        context.UploadCameraMatrices();
        context.SetBlendMode(0);
        SetAlphaTest(0);
        quad.shapePool = GetMemoryPool(MemoryPool::Vertex);
        const float corners[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
        const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
        quad.SetQuad(corners, uvs);
        glGenFramebuffers(1, &framebuffer);
        CMemory* main = GetMemoryPool(MemoryPool::Main);
        // The targets as Load makes them.
        std::vector<TlLoaderNode*> nodes;
        effect.AppendLoaders(&nodes);
        TlLoaderQueue queue;
        for (TlLoaderNode* node : nodes)
            queue.Append(node);
        while (!queue.Step()) {
        }
        effect.Start();
        (void)main;
    }
    void TearDown() override {
        effect.Release();
        scene.Release();
        quad.Release();
        glDeleteFramebuffers(1, &framebuffer);
    }
    // A scene picture in row order (row 0 shows at the top of the screen).
    void MakeScene(int w, int h, const std::vector<uint8_t>& rgba, GLint filter) {
        const std::vector<uint8_t> png =
            rendertest::MakePng(w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba);
        scenePng = png;
        scene.pool = GetMemoryPool(MemoryPool::Main);
        ASSERT_TRUE(scene.texture.Decode(scenePng.data(), scenePng.size(), false));
        scene.texture.colour.sampler.magFilter = filter;
        scene.texture.colour.sampler.minFilter = filter;
        // Clamped, as a blank render texture is made: the composite's flip must not depend
        // on a repeating texture.
        scene.texture.colour.sampler.wrapS = GL_CLAMP_TO_EDGE;
        scene.texture.colour.sampler.wrapT = GL_CLAMP_TO_EDGE;
    }
    void Frame(float strength, bool glowOn, float darkFade, float darkening) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        effect.BeginCapture(context, &scene, quad, darkFade);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, rendertest::kSurfaceWidth, rendertest::kSurfaceHeight);
        glScissor(0, 0, rendertest::kSurfaceWidth, rendertest::kSurfaceHeight);
        context.SetScreen(0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        effect.Draw(context, &scene, quad, strength, false, glowOn, darkFade, darkening, 1, 1, 1,
                    0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // The colour at a logical point of the upper screen.
    Rgba At(float x, float y) { return Gl().Pixel(int(2 * x), int(480 - 2 * y)); }
    void Expect(float x, float y, Rgba colour, int tolerance, const char* what) {
        std::string message;
        EXPECT_TRUE(Gl().Probe(int(2 * x), int(480 - 2 * y), colour, tolerance, &message))
            << what << ": " << message;
    }

    RenderContext context;
    TlShape quad;
    PostEffect effect;
    TextureImage scene;
    std::vector<uint8_t> scenePng;
    GLuint framebuffer = 0;
};

// A white column at x 198 to 201 of a 400-wide scene: strength 1 draws its red copy 8 units
// to the right and its blue copy 8 to the left, the green one in place.
TEST_F(PostEffectDraw, AberrationShiftsRedAndBlue) {
    std::vector<uint8_t> rgba(400 * 24 * 4, 0);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 400; ++x) {
            uint8_t* p = &rgba[size_t(y * 400 + x) * 4];
            p[3] = 255;
            if (x >= 198 && x < 202)
                p[0] = p[1] = p[2] = 255;
        }
    }
    MakeScene(400, 24, rgba, GL_NEAREST);
    Frame(1, false, 0, 0);
    Expect(200, 120, {0, 255, 0, 255}, 2, "green in place");
    Expect(208, 120, {255, 0, 0, 255}, 2, "red to the right");
    Expect(192, 120, {0, 0, 255, 255}, 2, "blue to the left");
    Expect(230, 120, {0, 0, 0, 255}, 2, "nothing beside");
    Frame(0, false, 0, 0);
    Expect(200, 120, {255, 255, 255, 255}, 2, "one white copy");
    Expect(208, 120, {0, 0, 0, 255}, 2, "no red copy");
}

// The whole chain on a known scene: a light block (above the glow threshold) glows, and
// only where it is; a grey block (below the threshold) does not.
TEST_F(PostEffectDraw, GlowChainOnAKnownScene) {
    std::vector<uint8_t> rgba(64 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &rgba[size_t(y * 64 + x) * 4];
            p[3] = 255;
            if (x >= 8 && x < 16 && y >= 4 && y < 10)
                p[0] = p[1] = p[2] = 180;  // logical x 50..100, y 30..75
            if (x >= 40 && x < 48 && y >= 20 && y < 28)
                p[0] = p[1] = p[2] = 100;  // logical x 250..300, y 150..210
        }
    }
    MakeScene(64, 32, rgba, GL_NEAREST);
    Frame(0, false, 0, 0);
    Expect(75, 52, {180, 180, 180, 255}, 2, "the light block without glow");
    Frame(0, true, 0, 0);
    ASSERT_TRUE(effect.GetTarget(0).depthRenderbuffer != -1);
    // The renderbuffer's name is kept apart from the texture's slots.
    EXPECT_EQ(effect.GetTarget(0).colour.texture.second.glName, -1);
    // What is left above 0.8 x 0.6 of full white, times the glow's alpha, from each of the
    // four levels.
    const Rgba lit = At(75, 52);
    EXPECT_GT(lit.r, 180 + 20) << "the light block glows";
    Expect(275, 180, {100, 100, 100, 255}, 2, "no glow on grey below the threshold");
    // Every level keeps the scene's way up: nothing glows where the block's mirror image
    // would be, nor anywhere else.
    Expect(75, 240 - 52, {0, 0, 0, 255}, 2, "nothing at the mirrored place");
    Expect(200, 120, {0, 0, 0, 255}, 2, "nothing in the middle");
    Expect(120, 52, {0, 0, 0, 255}, 2, "nothing beside the block");
}

// A dark fade with the glow chain skipped (glow strength 0 from the field) adds nothing:
// the targets still hold the previous frame's glow, which must not show.
TEST_F(PostEffectDraw, DarkFadeWithoutAChainAddsNothing) {
    std::vector<uint8_t> rgba(64 * 32 * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i + 3] = 255;
    for (int y = 4; y < 10; ++y) {
        for (int x = 8; x < 16; ++x)
            std::memset(&rgba[size_t(y * 64 + x) * 4], 60, 3);
    }
    MakeScene(64, 32, rgba, GL_NEAREST);
    Frame(0, true, 1, 0);
    EXPECT_GT(At(75, 52).r, 60 + 80) << "a dark fade of 1 adds the whole picture in white";
    Expect(120, 52, {0, 0, 0, 255}, 2, "beside the block");
    std::vector<uint8_t> record = Record();
    PutF32(record, 0, 0.8f);
    record[7] = 0;  // glow strength 0
    ASSERT_EQ(effect.ReadParams(record), 30u);
    Frame(0, true, 1, 0);
    EXPECT_FALSE(effect.ChainBuilt());
    Expect(75, 52, {60, 60, 60, 255}, 2, "the scene alone, no stale glow");
}

TEST_F(PostEffectDraw, NoiseStandsStillWhileDarkened) {
    std::vector<uint8_t> rgba(4 * 4 * 4, 128);
    MakeScene(4, 4, rgba, GL_LINEAR);
    Frame(0, false, 0, 0.5f);
    const float x = effect.GetNoiseOffset()[0], y = effect.GetNoiseOffset()[1];
    Frame(0, false, 0, 0.5f);
    EXPECT_EQ(effect.GetNoiseOffset()[0], x);
    EXPECT_EQ(effect.GetNoiseOffset()[1], y);
    Frame(0, false, 0, 0);
    EXPECT_NE(effect.GetNoiseOffset()[0], x);
    EXPECT_GE(effect.GetNoiseOffset()[0], 0.0f);
    EXPECT_LT(effect.GetNoiseOffset()[0], 1.0f);
}

TEST_F(PostEffectDraw, LoadBuildsTheTargetsAndReleaseFreesThem) {
    for (int i = 0; i < PostEffect::kTargetCount; ++i) {
        const RenderTarget& target = effect.GetTarget(i);
        EXPECT_EQ(target.colour.texture.colour.width, 1024 >> i);
        EXPECT_EQ(target.colour.texture.colour.height, 1024 >> i);
        EXPECT_EQ(target.colour.texture.colour.sampler.wrapS, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(target.depthRenderbuffer, -1);
    }
    // No common package in this folder: the noise and vignette stay empty, and the passes
    // still draw.
    EXPECT_TRUE(effect.GetNoise().IsEmpty());
    std::vector<uint8_t> rgba(4 * 4 * 4, 200);
    MakeScene(4, 4, rgba, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    effect.BeginCapture(context, &scene, quad, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    context.SetScreen(0);
    glViewport(0, 0, rendertest::kSurfaceWidth, rendertest::kSurfaceHeight);
    effect.Draw(context, &scene, quad, 0, true, true, 0, 0, 1, 0, 0, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (int i = 0; i < PostEffect::kTargetCount; ++i)
        EXPECT_NE(effect.GetTarget(i).depthRenderbuffer, -1);
    effect.Release();
    for (int i = 0; i < PostEffect::kTargetCount; ++i) {
        EXPECT_EQ(effect.GetTarget(i).depthRenderbuffer, -1);
        EXPECT_TRUE(effect.GetTarget(i).colour.IsEmpty());
    }
}

// The noise and vignette come from the common package.
TEST_F(PostEffectDraw, TexturesFromTheCommonPackage) {
    std::vector<uint8_t> rgba(4 * 4 * 4, 90);
    const std::vector<uint8_t> png = rendertest::MakePng(4, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba);
    ArchiveWriter package;
    package.Add(u"noize.dds", png);
    package.Add(u"vignette.dds", png);
    std::vector<uint8_t> image;
    ASSERT_TRUE(package.Build(&image));
    ArchiveWriter archive;
    archive.Add(u"common.dat", image);
    ASSERT_TRUE(archive.Build(&image));
    rendertest::Environment().folder->Write("002", image);
    PostEffect loaded;
    std::vector<TlLoaderNode*> nodes;
    loaded.AppendLoaders(&nodes);
    ASSERT_EQ(nodes.size(), 8u);
    const int32_t types[] = {1, 0, 0, 2, 0, 0, 0, 0};
    TlLoaderQueue queue;
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i]->GetType(), types[i]) << i;
        queue.Append(nodes[i]);
    }
    while (!queue.Step()) {
    }
    EXPECT_FALSE(loaded.GetNoise().IsEmpty());
    EXPECT_FALSE(loaded.GetVignette().IsEmpty());
    EXPECT_EQ(loaded.GetNoise().texture.colour.sampler.wrapS, GL_REPEAT);
    loaded.Release();
}

}  // namespace
