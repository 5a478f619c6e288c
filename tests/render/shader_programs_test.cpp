// What each of the twelve programs built from "resource/001" draws, read back in pixels:
// every program gets the inputs the draw code sends it and must show their effect.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "render/graphic.h"
#include "render/render_context.h"
#include "render/shader_program.h"
#include "render/shader_source_file.h"
#include "render/shape.h"
#include "render/texture.h"
#include "tests/render/render_fixture.h"

namespace {

using Rgba = testsupport::GlContext::Rgba;

// One texel per entry, in rows; NEAREST filtering so that each texel reads as it is.
struct Texels {
    int width, height;
    std::vector<uint8_t> rgba;
};

class ProgramPixels : public rendertest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped())
            return;
        CGraphic& device = CGraphic::GetInstance();
        device.SetScreenSize(rendertest::kSurfaceWidth, rendertest::kSurfaceHeight, 400, 480, 1, 1);
        device.SetBlendMode(0, false);  // replace: the pixels are what the program wrote
        device.SetDepthState(GL_ALWAYS, false, false);
        context.Reset();
        context.SetScreen(0);
        quad.shapePool = GetMemoryPool(MemoryPool::Vertex);
        quad.SetRect(200, 120, 0, 400, 240);  // the whole upper screen
        for (int i = 0; i < quad.vertexCount; ++i) {
            quad.vertices[i].nz = 1;  // facing the camera
        }
    }
    void TearDown() override {
        if (IsSkipped())
            return;
        quad.Release();
        for (TextureImage& t : textures)
            t.Release();
        CGraphic::GetInstance().SetBlendMode(1, false);
        UseSimpleShader();
    }

    // Makes program id current with the usual per-draw state: the window camera, an identity
    // model and UV matrix, white, no texture, lighting off.
    ShaderProgram& Use(int id) {
        CGraphic& device = CGraphic::GetInstance();
        ShaderProgram* program = device.GetProgram(id);
        EXPECT_NE(program, nullptr);
        glUseProgram(GLuint(program->GetProgram()));
        device.SetCurrentProgram(program);
        context.UploadCameraMatrices();
        Send(kUniformMtxPrjView, device.GetWindowCamera()->combined);
        context.model.SetIdentity();
        context.UploadModelMatrix();
        SetUVMatrix(Matrix44::GetIdentity());
        context.SetColor(1, 1, 1, 1);
        context.SetUseTexture(0);
        context.BindTexture(nullptr);
        SetAlphaTest(0);
        context.SetLightingMode(0);
        context.UploadLightingFlag();
        return *program;
    }

    int Location(int index) {
        return CGraphic::GetInstance().GetCurrentProgram()->GetUniformLocation(index);
    }
    void Send(int index, const Matrix44& m) {
        glUniformMatrix4fv(Location(index), 1, GL_FALSE, m.m);
    }
    void Send(int index, float x, float y, float z, float w) {
        glUniform4f(Location(index), x, y, z, w);
    }

    TextureImage& MakeTexture(const Texels& colour, const Texels* second = nullptr) {
        TextureImage& image = textures[used++];
        image.pool = GetMemoryPool(MemoryPool::Main);
        auto png = [](const Texels& t) {
            return rendertest::MakePng(t.width, t.height, PNG_COLOR_TYPE_RGB_ALPHA, 8, t.rgba);
        };
        files.push_back(png(colour));
        EXPECT_TRUE(image.texture.Decode(files.back().data(), files.back().size(), false));
        if (second) {
            files.push_back(png(*second));
            EXPECT_TRUE(image.texture.DecodeNormal(files.back().data(), files.back().size()));
        }
        for (STextureBase* sub : {&image.texture.colour, &image.texture.second}) {
            sub->sampler.magFilter = GL_NEAREST;
            sub->sampler.minFilter = GL_NEAREST;
        }
        return image;
    }

    // Clears to black, draws the full-screen quad and reads the pixel under logical (x, y)
    // of the upper screen (the window shows it at 1:1 right of a 200-pixel bar).
    Rgba DrawAndRead(float x, float y) {
        CGraphic::GetInstance().Clear();
        quad.Draw();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return Read(x, y);
    }
    Rgba Read(float x, float y) { return Gl().Pixel(200 + int(x), 480 - 1 - int(y)); }

    static void ExpectNear(const Rgba& got, const Rgba& expected, int tolerance = 3) {
        EXPECT_NEAR(got.r, expected.r, tolerance) << "red";
        EXPECT_NEAR(got.g, expected.g, tolerance) << "green";
        EXPECT_NEAR(got.b, expected.b, tolerance) << "blue";
    }

    void SetQuadColours(const std::array<float, 4>& colour, const std::array<float, 4>& colour2) {
        for (int i = 0; i < quad.vertexCount; ++i) {
            PrimVer3VNTCC& v = quad.vertices[i];
            v.r = colour[0], v.g = colour[1], v.b = colour[2], v.a = colour[3];
            v.r2 = colour2[0], v.g2 = colour2[1], v.b2 = colour2[2], v.a2 = colour2[3];
        }
    }

    RenderContext context;
    TlShape quad;
    std::array<TextureImage, 4> textures;
    size_t used = 0;
    std::vector<std::vector<uint8_t>> files;
};

// Programs 0 to 2 draw flat colours: gColor, through either camera matrix, times the vertex
// colour where the program reads it.
TEST_F(ProgramPixels, FlatColourPrograms) {
    struct Case {
        int id;
        std::array<float, 4> vertexColour;
        Rgba expected;
    };
    const Case cases[] = {
        {0, {1, 1, 1, 1}, {51, 102, 153, 255}},  // gColor alone
        {1, {1, 1, 1, 1}, {51, 102, 153, 255}},  // gColor through mtxPrjView
        {2, {1, 0.5f, 0, 1}, {51, 51, 0, 255}},  // vertex colour x gColor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Use(c.id);
        SetQuadColours(c.vertexColour, {0, 0, 0, 0});
        context.SetColor(0.2f, 0.4f, 0.6f, 1);
        ExpectNear(DrawAndRead(100, 100), c.expected);
    }
}

// The font program draws the 2D layout moved by "offset", textured and coloured.
TEST_F(ProgramPixels, FontProgramMovesByTheOffset) {
    Use(3);
    TextureImage& white = MakeTexture({1, 1, {255, 255, 255, 255}});
    context.BindTexture(&white);
    context.SetColor(0, 1, 0, 1);
    glUniform3f(Location(kUniformOffset), 100, 60, 0);
    CVertex<PrimVer2VT, PrimFace3> glyph;
    CMemory* pool = GetMemoryPool(MemoryPool::Vertex);
    glyph.vertices = static_cast<PrimVer2VT*>(pool->AllocZero(4 * sizeof(PrimVer2VT)));
    glyph.indices = static_cast<uint16_t*>(pool->AllocZero(6 * sizeof(uint16_t)));
    glyph.pool = pool;
    glyph.vertexCount = 4;
    glyph.indexCount = 6;
    const PrimVer2VT corners[4] = {{0, 0, 0, 0}, {40, 0, 1, 0}, {40, 40, 1, 1}, {0, 40, 0, 1}};
    const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 4; ++i)
        glyph.vertices[i] = corners[i];
    for (int i = 0; i < 6; ++i)
        glyph.indices[i] = indices[i];
    CGraphic::GetInstance().Clear();
    glyph.DrawTextured2D(CGraphic::GetInstance().GetCurrentProgram());
    ExpectNear(Read(120, 80), {0, 255, 0, 255});
    ExpectNear(Read(20, 20), {0, 0, 0, 255});
    glUniform3f(Location(kUniformOffset), 0, 0, 0);
    glyph.Release();
}

// The textured programs (sprite, sprite animation, simple, balloon) share their inputs:
// usetex switches the texture in, mtxUV moves the texture coordinates, alphaTest discards.
TEST_F(ProgramPixels, TexturedProgramsTakeUsetexUvMatrixAndAlphaTest) {
    const Texels redGreen = {2, 1, {255, 0, 0, 255, 0, 255, 0, 255}};
    for (const int id : {4, 5, 8, 10}) {
        SCOPED_TRACE(id);
        Use(id);
        SetQuadColours({1, 1, 1, 1}, {0, 0, 0, 0});
        TextureImage& texture = MakeTexture(redGreen);
        context.BindTexture(&texture);
        context.SetColor(1, 1, 1, 1);
        context.SetUseTexture(0);
        ExpectNear(DrawAndRead(100, 120), {255, 255, 255, 255});
        context.SetUseTexture(1);
        ExpectNear(DrawAndRead(100, 120), {255, 0, 0, 255});  // left half: the red texel
        ExpectNear(DrawAndRead(300, 120), {0, 255, 0, 255});
        Matrix44 shift;
        shift.SetIdentity();
        shift.m[12] = 0.5f;
        SetUVMatrix(shift);
        ExpectNear(DrawAndRead(100, 120), {0, 255, 0, 255});
        SetUVMatrix(Matrix44::GetIdentity());
        context.SetColor(1, 1, 1, 0.25f);
        SetAlphaTest(128);
        glClearColor(0, 0, 1, 1);
        ExpectNear(DrawAndRead(100, 120), {0, 0, 255, 255});  // discarded: the clear shows
        glClearColor(0, 0, 0, 1);
        SetAlphaTest(0);
        texture.Release();
        --used;
    }
}

// The sprite-animation program adds its second colour weighted by that colour's alpha.
TEST_F(ProgramPixels, SpriteAnimationAddsTheSecondColour) {
    Use(5);
    SetQuadColours({0.5f, 0, 0, 1}, {0, 0, 1, 0.5f});
    ExpectNear(DrawAndRead(100, 100), {128, 0, 128, 255});
}

// The index program looks the colour up in row paletteNo of the palette on unit 1, at the
// entry the index texel's red channel (index x 16) names.
TEST_F(ProgramPixels, IndexProgramLooksUpThePalette) {
    Use(6);
    SetQuadColours({1, 1, 1, 1}, {0, 0, 0, 0});
    Texels palette = {16, 16, std::vector<uint8_t>(16 * 16 * 4, 255)};
    const uint8_t entry[4] = {10, 200, 30, 255};
    std::copy(entry, entry + 4, palette.rgba.begin() + 3 * 4);  // row 0, entry 3
    TextureImage& image = MakeTexture({1, 1, {3 * 16, 0, 0, 255}}, &palette);
    context.BindTexture(&image);
    ExpectNear(DrawAndRead(100, 100), {10, 200, 30, 255});
}

// The depth program writes the fragment depth as grey (z = 0 in front of the camera at 32
// lies at 0.5016 of the range) and discards what its alpha test refuses.
TEST_F(ProgramPixels, DepthProgramWritesDepthAsGrey) {
    Use(7);
    SetQuadColours({1, 1, 1, 1}, {0, 0, 0, 0});
    TextureImage& white = MakeTexture({1, 1, {255, 255, 255, 255}});
    context.BindTexture(&white);
    ExpectNear(DrawAndRead(100, 100), {128, 128, 128, 255});
    SetQuadColours({1, 1, 1, 0.25f}, {0, 0, 0, 0});
    SetAlphaTest(128);
    ExpectNear(DrawAndRead(100, 100), {0, 0, 0, 255});
}

// The simple program darkens by the contrast while lighting is on: the preset's exponent
// (2 for preset 1) steepens the curve and the vector dims each channel.
TEST_F(ProgramPixels, SimpleProgramDarkensByTheContrastWhileLit) {
    Use(8);
    SetQuadColours({0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 0});
    context.SetContrast(1, 0.5f, 0, 0);
    ExpectNear(DrawAndRead(100, 100), {128, 128, 128, 255});
    context.SetLightingMode(1);
    context.UploadLightingFlag();
    ExpectNear(DrawAndRead(100, 100), {32, 64, 64, 255});
    context.SetContrast(0, 0, 0, 0);
}

// Six vec4 per light: term A, term B (times the diffuse factor), term C (ambient), view
// position, direction, (distance-squared factor, distance factor, 0, enabled).
struct Light {
    std::array<float, 3> a, b, c, position;
    float squared, linear;
};

void SendLights(int location, const std::vector<Light>& lights) {
    std::vector<float> block(size_t(kLightVec4Count) * 4, 0.0f);
    for (size_t i = 0; i < lights.size(); ++i) {
        float* r = &block[i * 24];
        const Light& l = lights[i];
        for (int k = 0; k < 3; ++k) {
            r[0 + k] = l.a[size_t(k)];
            r[4 + k] = l.b[size_t(k)];
            r[8 + k] = l.c[size_t(k)];
            r[12 + k] = l.position[size_t(k)];
        }
        r[15] = 1;
        r[17] = -1;
        r[19] = 1;
        r[20] = l.squared;
        r[21] = l.linear;
        r[23] = 1;
    }
    glUniform4fv(location, kLightVec4Count, block.data());
}

// The field (9) and actor (11) programs light the quad. The probed pixel of the upper screen
// at (100, 120) lies at view position (100.5, 119.5, -32).
class LitProgramPixels : public ProgramPixels {
protected:
    static constexpr float kX = 100.5f, kY = 119.5f, kZ = -32.0f;
    void UseLit(int id) {
        Use(id);
        context.SetLightingMode(1);
        context.UploadLightingFlag();
        SetQuadColours({1, 1, 1, 1}, {0, 0, 0, 0});
    }
    int LightsLocation() { return Location(kUniformGLights); }
};

// A light 340 units away, whose distance squared passes what 16-bit floats hold, lights the
// quad at half strength with a distance factor of 1/340 instead of leaving it black.
TEST_F(LitProgramPixels, DistantLightStillLights) {
    for (const int id : {9, 11}) {
        SCOPED_TRACE(id);
        UseLit(id);
        SendLights(LightsLocation(),
                   {{{1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {kX + 340, kY, kZ}, 0, 1.0f / 340}});
        ExpectNear(DrawAndRead(100, 120), {128, 128, 128, 255});
        // The squared factor weighs in too: 1 / (1 + 1 + 1).
        SendLights(LightsLocation(), {{{1, 1, 1},
                                       {0, 0, 0},
                                       {0, 0, 0},
                                       {kX + 340, kY, kZ},
                                       1.0f / (340 * 340),
                                       1.0f / 340}});
        ExpectNear(DrawAndRead(100, 120), {85, 85, 85, 255});
    }
}

// Where the fragment stage has no high precision, the lit programs fall back to medium
// precision, which llvmpipe runs in 16-bit floats: built that way, the distant light must
// still light the quad.
TEST_F(LitProgramPixels, DistantLightAtMediumPrecision) {
    const std::pair<const char16_t*, const char16_t*> sources[] = {
        {u"field_shader_vsh", u"field_shader_fsh"},
        {u"lighting_shader_vsh", u"lighting_shader_fsh"},
    };
    for (const auto& [vertexName, fragmentName] : sources) {
        SCOPED_TRACE(std::string(fragmentName, fragmentName + 5));
        std::string vertex, fragment;
        ASSERT_TRUE(ReadShaderSourceEntry(vertexName, &vertex));
        ASSERT_TRUE(ReadShaderSourceEntry(fragmentName, &fragment));
        const std::string guard = "#ifdef GL_FRAGMENT_PRECISION_HIGH";
        const size_t at = fragment.find(guard);
        ASSERT_NE(at, std::string::npos);
        fragment.replace(at, guard.size(), "#if 0");
        ShaderProgram program;
        program.Build(vertex, fragment);
        ASSERT_TRUE(program.Linked());
        context.UploadCameraMatrices();
        context.model.SetIdentity();
        context.UploadModelMatrix();
        context.SetLightingMode(1);
        context.UploadLightingFlag();
        SetQuadColours({1, 1, 1, 1}, {0, 0, 0, 0});
        SendLights(Location(kUniformGLights),
                   {{{1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {kX + 340, kY, kZ}, 0, 1.0f / 340}});
        ExpectNear(DrawAndRead(100, 120), {128, 128, 128, 255});
    }
}

// Without a normal map the surface normal is used as it is: a light at 45 degrees gives a
// diffuse factor of 0.707, whatever colour the texture has (a red texel read as a normal
// would tilt it to 0.853). A normal map tilts it.
TEST_F(LitProgramPixels, NormalMapOnlyWhenThereIsOne) {
    const Texels red = {1, 1, {255, 0, 0, 255}};
    const Texels tiltedRight = {1, 1, {255, 128, 128, 255}};  // (1, 0, 0) in the map
    for (const int id : {9, 11}) {
        SCOPED_TRACE(id);
        UseLit(id);
        const Light light = {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {kX + 100, kY, kZ + 100}, 0, 0};
        SendLights(LightsLocation(), {light});
        context.SetUseTexture(0);
        context.BindTexture(nullptr);
        ExpectNear(DrawAndRead(100, 120), {180, 180, 180, 255});
        TextureImage& plain = MakeTexture(red);
        context.SetUseTexture(1);
        context.BindTexture(&plain);
        ExpectNear(DrawAndRead(100, 120), {180, 0, 0, 255});
        // normalize((0, 0, 1) + 0.25 x (1, 0, 0)) . (0.707, 0, 0.707) = 0.857
        TextureImage& mapped = MakeTexture(red, &tiltedRight);
        context.BindTexture(&mapped);
        ExpectNear(DrawAndRead(100, 120), {219, 0, 0, 255});
        plain.Release();
        mapped.Release();
        used -= 2;
    }
}

// The lit programs take the colour rate, the second colour (weighted by one minus its alpha)
// and the contrast: under presets 1 and 2 the contrast colour's level of each channel turns
// black and the rest stretches to full range; a zero colour changes nothing.
TEST_F(LitProgramPixels, ColourRateSecondColourAndContrast) {
    for (const int id : {9, 11}) {
        SCOPED_TRACE(id);
        UseLit(id);
        SendLights(LightsLocation(), {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {kX, kY, kZ + 10}, 0, 0}});
        SetQuadColours({0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1});
        ExpectNear(DrawAndRead(100, 120), {128, 128, 128, 255});
        Send(kUniformGColorRate, 0.5f, 1, 1, 1);
        ExpectNear(DrawAndRead(100, 120), {64, 128, 128, 255});
        Send(kUniformGColorRate, 1, 1, 1, 1);
        SetQuadColours({0.5f, 0.5f, 0.5f, 1}, {0, 0, 1, 0.5f});
        ExpectNear(DrawAndRead(100, 120), {128, 128, 255, 255});
        SetQuadColours({0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1});
        context.SetContrast(2, 0.5f, 0, 0);
        ExpectNear(DrawAndRead(100, 120), {0, 128, 128, 255});
        context.SetContrast(2, 0.25f, 0.25f, 0);
        ExpectNear(DrawAndRead(100, 120), {85, 85, 128, 255});  // (0.5 - 0.25) / 0.75
        context.SetContrast(1, 0, 0, 0);
        ExpectNear(DrawAndRead(100, 120), {128, 128, 128, 255});
        context.SetContrast(0, 0, 0, 0);
        ExpectNear(DrawAndRead(100, 120), {128, 128, 128, 255});
    }
}

}  // namespace
