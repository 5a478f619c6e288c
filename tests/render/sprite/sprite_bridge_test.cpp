/*
 * Follows sprite data on its way to the screen: image names are converted, cell maps are given
 * shared textures, and parts are drawn and checked by pixel or by shader uniform. The helpers
 * build small PNG images and archives in memory and hand them over as a texture package, so most
 * tests need no files from outside. In the picture tests a project is first added to the manager,
 * then selected and played by a player, and only then drawn. The uniform test goes round the
 * manager and draws a state filled in by hand.
 */
#include "render/sprite/sprite_bridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/gl_api.h"
#include "render/render_context.h"
#include "render/shader_program.h"
#include "render/shape.h"
#include "render/sprite/cell_cache.h"
#include "render/sprite/sprite_player.h"
#include "render/texture.h"
#include "render/texture_package.h"
#include "tests/render/render_fixture.h"
#include "tests/render/sprite/sprite_fixture.h"
#include "tests/render/sprite/sprite_samples.h"
#include "tools/pack/archive_writer.h"

namespace {

using Entries = std::vector<std::pair<std::u16string, std::vector<uint8_t>>>;

// Packs the entries into the bytes of one archive. The result can fill a package directly or
// become an entry of an outer archive, as the loader node test does.
std::vector<uint8_t> PackageImage(const Entries& entries) {
    ArchiveWriter writer;
    for (const auto& [name, bytes] : entries)
        writer.Add(name, bytes);
    std::vector<uint8_t> image;
    writer.Build(&image);
    return image;
}

// A package held in memory, as TexturePackage::Open leaves it.
void FillPackage(TexturePackage* package, const Entries& entries) {
    // The archive bytes are a local that ends with this function, so the package receives a copy
    // in its own array. Whatever it held before is closed first, and the caller closes it after
    // use.
    const std::vector<uint8_t> image = PackageImage(entries);
    package->Close();
    package->data = new uint8_t[image.size()];
    std::memcpy(package->data, image.data(), image.size());
    package->size = uint32_t(image.size());
}

// 64 x 64, transparent but for the cell at (8, 16) of 16 x 8: red on its left half, green
// on its right.
std::vector<uint8_t> BoxPng() {
    // Zero in all four channels is transparent black, so only the cell has to be written below.
    std::vector<uint8_t> rows(64 * 64 * 4, 0);
    for (int y = 16; y < 24; ++y) {
        for (int x = 8; x < 24; ++x) {
            // Four bytes a pixel, rows from the top: the cell's first pixel (8, 16) is pixel 16 x
            // 64 + 8 = 1032, at byte 4128.
            uint8_t* p = &rows[size_t(y * 64 + x) * 4];
            // Columns 8 to 15 are red and 16 to 23 green. The two halves differ so that a
            // horizontal flip shows in the picture, and blue stays 0.
            p[0] = x < 16 ? 255 : 0;
            p[1] = x < 16 ? 0 : 255;
            p[3] = 255;
        }
    }
    return rendertest::MakePng(64, 64, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows);
}

TEST(CellCacheNames, StrictCodePage932) {
    // A double-byte character needs both of its bytes: "cut\x81" ends after a lead byte and is
    // refused, and so is 0xFF, which starts no character. One bad byte refuses the whole name,
    // even when the rest is plain ASCII.
    const std::pair<const char*, bool> cases[] = {
        {"chara/body.png", true}, {"\x83\x41.png", true}, {"\x81\x45.png", true},
        {"cut\x81", false},       {"bad\xFF.png", false}, {"", true},
    };
    for (const auto& [text, valid] : cases) {
        std::u16string wide;
        EXPECT_EQ(ss::ConvertCp932Strict(text, &wide), valid) << text;
    }
    std::u16string wide;
    ASSERT_TRUE(ss::ConvertCp932Strict("\x83\x41", &wide));
    // The bytes 0x83 0x41 form one character, the katakana letter A, so two bytes become a single
    // UTF-16 unit.
    EXPECT_EQ(wide, u"\u30A2");
}

// Sets up the memory pools without the GL fixture, because these checks look at indices and at
// whether a texture is empty and draw nothing.
class CellCacheTest : public ::testing::Test {
protected:
    void SetUp() override { rendertest::EnsurePools(); }
};

TEST_F(CellCacheTest, SharedImagesFoldersAndBadNames) {
    // Maps 0 and 1 name the same image; map 2 an image in a folder; map 3 a damaged name.
    ss::Project project;
    const char* images[] = {"box.png", "box.png", "chara/body.png", "bad\xFF.png"};
    for (int16_t i = 0; i < 4; ++i) {
        ss::CellMap map;
        map.present = true;
        map.index = i;
        map.name = "map" + std::to_string(i);
        map.imagePath = images[i];
        project.cellMaps.push_back(map);
        ss::Cell cell;
        cell.name = "cell" + std::to_string(i);
        cell.cellMap = i;
        // The x position carries the cell's number, so a lookup that returns the wrong cell is
        // noticed.
        cell.x = int16_t(i);
        cell.width = 4;
        cell.height = 2;
        project.cells.push_back(cell);
    }
    const std::vector<uint8_t> png = BoxPng();
    TexturePackage package;
    // The project names .png images while the entries end in .dds, so the lookup has to exchange
    // the extension. The entry bad.dds is there to catch a damaged name being cut down to its
    // readable part and matched after all.
    FillPackage(&package, {{u"box.dds", png}, {u"chara/body.dds", png}, {u"bad.dds", png}});
    ss::CellCache cache;
    cache.InitFromPackage(project, package);
    EXPECT_EQ(cache.CellMapCount(), 4u);
    // Four maps give three textures: the first two share one, and the damaged name still takes a
    // slot of its own. That keeps the indices steady, and its texture is simply left empty.
    ASSERT_EQ(cache.TextureCount(), 3u);
    EXPECT_EQ(cache.TextureIndexOfCell(0), 0);
    EXPECT_EQ(cache.TextureIndexOfCell(1), 0);
    EXPECT_EQ(cache.TextureIndexOfCell(2), 1);
    EXPECT_EQ(cache.TextureIndexOfCell(3), 2);
    // There are four cells and three textures, so cell 4 and texture 3 lie just past the end; they
    // give -1 and null.
    EXPECT_EQ(cache.TextureIndexOfCell(4), -1);
    EXPECT_FALSE(cache.GetTexture(0)->IsEmpty());
    EXPECT_FALSE(cache.GetTexture(1)->IsEmpty());
    EXPECT_TRUE(cache.GetTexture(2)->IsEmpty());
    EXPECT_EQ(cache.GetTexture(3), nullptr);
    EXPECT_EQ(cache.GetCell(2)->x, 2);
    // The cell was added without an image path, so this one was taken over from its cell map.
    EXPECT_EQ(cache.GetCell(2)->imagePath, "chara/body.png");
    cache.Release();
    EXPECT_EQ(cache.TextureCount(), 0u);
    package.Close();
}

// Sets up a logical screen of 400 x 480, which is drawn at one window pixel per unit, and a quad
// shared by the draws. Tests add their projects to the manager, and TearDown releases both.
class SpriteDrawTest : public rendertest::GlTest {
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
        context.SetViewportSize(1, 400, 480);
        context.UploadCameraMatrices();
        context.SetBlendMode(0);
        SetAlphaTest(0);
        quad.shapePool = GetMemoryPool(MemoryPool::Vertex);
        const float corners[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
        const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
        quad.SetQuad(corners, uvs);
    }
    void TearDown() override {
        quad.Release();
        manager.ReleaseAll();
    }
    void ClearTo(float grey) {
        glClearColor(grey, grey, grey, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The window pixel of a logical point (the letterbox starts at x 200; GL y counts up).
    static std::pair<int, int> Window(float x, float y) { return {200 + int(x), 480 - int(y)}; }
    // Takes logical coordinates and converts them: the point (184, 210) is window pixel (200 +
    // 184, 480 - 210) = (384, 270).
    void ExpectPixel(float x, float y, testsupport::GlContext::Rgba colour, const char* what) {
        const auto [wx, wy] = Window(x, y);
        std::string message;
        EXPECT_TRUE(Gl().Probe(wx, wy, colour, 4, &message)) << what << ": " << message;
    }
    // Reads a uniform back from the program in use after a draw. GL writes the whole uniform
    // whatever the size of the vector, so count has to match its type: 16 for a mat4 and 4 for a
    // vec4.
    std::vector<float> Uniform(int index, int count) {
        const ShaderProgram* program = CGraphic::GetInstance().GetCurrentProgram();
        std::vector<float> v(static_cast<size_t>(count));
        glGetUniformfv(GLuint(program->GetProgram()), program->GetUniformLocation(index), v.data());
        return v;
    }

    RenderContext context;
    TlShape quad;
    ss::ResourceManager manager;
};

// A box part 4 times its cell's size, drawn at the logical point (200, 240): flipped or not,
// mixed or added over grey.
std::string BoxSource(const std::string& extra) {
    // The extra text lands inside the box part's object, right after its parent, so it must be
    // empty or start with a comma. The track gives frame 0 unflipped and frame 1 flipped.
    return R"({
      "cellMaps": [{"name": "m", "image": "box.png", "size": [64, 64],
                    "cells": [{"name": "box", "rect": [8, 16, 16, 8]}]}],
      "packs": [{"name": "p",
        "parts": [{"name": "root"}, {"name": "box", "parent": "root")" +
           extra + R"(}],
        "setup": {"box": {"cell": "box", "scaleX": 4, "scaleY": 4, "y": 30}},
        "animations": [{"name": "a", "frames": 2,
            "tracks": {"box": {"flipH": [[0, false], [1, true]]}}}]}]})";
}

TEST_F(SpriteDrawTest, FlipsBlendsAndTheDownwardY) {
    TexturePackage package;
    FillPackage(&package, {{u"box.dds", BoxPng()}});
    // Both projects take their textures from the same package, which is closed before the first
    // draw.
    spritetest::AddBaked(manager, "mix", BoxSource(""), &package);
    spritetest::AddBaked(manager, "add", BoxSource(R"(, "blend": "add")"), &package);
    package.Close();
    struct Case {
        const char* project;
        int frame;
        testsupport::GlContext::Rgba left, right;
    };
    // The grey of 0.25 is 64 in a byte. Mixing replaces it where the box is opaque, while adding
    // gives red 255 + 64, held at 255, and leaves 0 + 64 in the other channels, hence (255, 64,
    // 64).
    const Case cases[] = {
        {"mix", 0, {255, 0, 0, 255}, {0, 255, 0, 255}},
        {"mix", 1, {0, 255, 0, 255}, {255, 0, 0, 255}},
        {"add", 0, {255, 64, 64, 255}, {64, 255, 64, 255}},
        {"add", 1, {64, 255, 64, 255}, {255, 64, 64, 255}},
    };
    // The screen's camera (y down, the player drawn as it is) and a world camera (y up, the
    // player drawn with a y scale of -1 as actors are): the same picture either way.
    for (const bool world : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.project) + " frame " + std::to_string(c.frame) +
                         (world ? " world" : " screen"));
            // Cleared for each case, because an additive box would otherwise be added to the
            // picture of the case before.
            ClearTo(0.25f);
            ss::Player player(&manager);
            player.SelectProject(c.project);
            player.Play("p/a");
            player.SetFrame(float(c.frame));
            context.model.SetIdentity();
            // The root is at half the height, 240 of 480, so the camera with y up and the one with
            // y down put it on the same window row.
            context.Translate({200, 240, 0});
            if (world) {
                // A column-major projection with y up: x 200 gives 200 x 2 / 400 - 1 = 0 and y 240
                // gives 240 x 2 / 480 - 1 = 0, the middle of the view, while y 0 lands on the
                // bottom edge.
                Matrix44 up;
                up.Clear();
                up.m[0] = 2.0f / 400, up.m[5] = 2.0f / 480, up.m[10] = -0.01f;
                up.m[12] = -1, up.m[13] = -1, up.m[15] = 1;
                const ShaderProgram* program = CGraphic::GetInstance().GetCurrentProgram();
                glUniformMatrix4fv(program->GetUniformLocation(kUniformMtxPrj), 1, GL_FALSE, up.m);
                glUniformMatrix4fv(program->GetUniformLocation(kUniformMtxView), 1, GL_FALSE,
                                   Matrix44::GetIdentity().m);
                context.Scale({1, -1, 1});
            } else {
                // The program keeps its uniforms between draws, so the screen's matrices are set
                // again for each of these cases.
                context.UploadCameraMatrices();
            }
            DrawSpriteAnimation(&player, context, quad, 1, 1, 1, 1);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            // The box is 64 x 32 around a centre 30 above the root: y 30 up in the file is up
            // on the screen, whose y grows downward.
            ExpectPixel(200 - 16, 240 - 30, c.left, "left half");
            ExpectPixel(200 + 16, 240 - 30, c.right, "right half");
            // A box placed with the wrong sign of y would be centred here, 30 below the root.
            ExpectPixel(200, 240 + 30, {64, 64, 64, 255}, "below the root");
            ExpectPixel(200 - 40, 240 - 30, {64, 64, 64, 255}, "beside the box");
            // Blending is back to alpha after an additive part.
            EXPECT_EQ(GetRenderStateCache().blendMode, 1);
            EXPECT_EQ(context.blendType, 0);
        }
}

TEST_F(SpriteDrawTest, UvMatrixColourAndEmptyTextures) {
    const std::vector<uint8_t> png = BoxPng();
    TextureImage texture;
    texture.pool = GetMemoryPool(MemoryPool::Main);
    // Decoded directly from the PNG bytes, with no package or cell cache in between.
    ASSERT_TRUE(texture.texture.Decode(const_cast<uint8_t*>(png.data()), png.size(), false));
    TextureImage empty;
    // Takes the place of a project's cell cache: index 0 is a decoded image of 64 x 64, index 1
    // one that was never filled, and any other index gives null.
    struct Getter : ss::TextureGetter {
        TextureImage* textures[2];
        TextureImage* GetTexture(int i) override { return i >= 0 && i < 2 ? textures[i] : nullptr; }
    } getter;
    getter.textures[0] = &texture;
    getter.textures[1] = &empty;

    // Fields not set here keep their defaults. The alpha check below counts on the default colour
    // having an alpha of 255.
    ss::State state;
    state.textureIndex = 0;
    state.cellX = 8;
    state.cellY = 16;
    state.cellWidth = 16;
    state.cellHeight = 8;
    state.opacity = 128;
    state.x = 200;
    state.y = 240;
    state.flipFlags = ss::kFlipHorizontal;
    DrawSpritePart(context, quad, &getter, state, 1, 1, 1, 1);
    // A horizontally flipped part maps u to cx / tw + cw / tw x (1 - u); v is unchanged.
    const std::vector<float> uv = Uniform(kUniformMtxUV, 16);
    // At u 0 the result is 8 / 64 + 16 / 64 = 0.375 and at u 1 it is 0.125, so the cell is read
    // from right to left. The same number serves as v, which runs forwards from 0.25 to 0.375.
    // Elements 12 and 13 are the offsets of the column-major matrix.
    for (float u : {0.0f, 0.25f, 1.0f}) {
        EXPECT_NEAR(uv[0] * u + uv[12], 8.0f / 64 + 16.0f / 64 * (1 - u), 1e-6) << u;
        EXPECT_NEAR(uv[5] * u + uv[13], 16.0f / 64 + 8.0f / 64 * u, 1e-6) << u;
    }
    // Opacity 128 with the colour's alpha 255 gives 128 x 255 / 65025 of the caller's alpha.
    EXPECT_NEAR(Uniform(kUniformGColor, 4)[3], 128.0f * 255 / 65025, 1e-6);
    // 65025 is 255 x 255, so the product comes down to 128 / 255, about 0.50196.
    EXPECT_NEAR(Uniform(kUniformGColor, 4)[3], 0.502f, 1e-3);
    // Starts at a value the shader flag does not take in this test, so a read that wrote nothing
    // would not pass.
    GLint usetex = -1;
    const ShaderProgram* program = CGraphic::GetInstance().GetCurrentProgram();
    glGetUniformiv(GLuint(program->GetProgram()), program->GetUniformLocation(kUniformUsetex),
                   &usetex);
    EXPECT_EQ(usetex, 1);

    // A texture without a size draws untextured with the identity UVs, never dividing by 0.
    state.textureIndex = 1;
    state.colour = 0x80FF4020u;  // red 0x20, green 0x40, blue 0xFF, alpha 0x80
    state.opacity = 255;
    // The caller's green of 0.5 multiplies the part's own green: 64 / 255 x 0.5 is about 0.125.
    // The other channels are passed as 1 and leave the part's values as they are.
    DrawSpritePart(context, quad, &getter, state, 1, 0.5f, 1, 1);
    glGetUniformiv(GLuint(program->GetProgram()), program->GetUniformLocation(kUniformUsetex),
                   &usetex);
    EXPECT_EQ(usetex, 0);
    const std::vector<float> identity = Uniform(kUniformMtxUV, 16);
    // The state still asks for a horizontal flip, so this also shows that the flip does not reach
    // the UV matrix when there is no texture size to work with.
    EXPECT_EQ(identity[0], 1);
    EXPECT_EQ(identity[12], 0);
    for (float v : identity)
        EXPECT_TRUE(std::isfinite(v));
    const std::vector<float> colour = Uniform(kUniformGColor, 4);
    EXPECT_NEAR(colour[0], 0x20 / 255.0f, 1e-6);
    EXPECT_NEAR(colour[1], 0x40 / 255.0f * 0.5f, 1e-6);
    EXPECT_NEAR(colour[2], 1.0f, 1e-6);
    EXPECT_NEAR(colour[3], 0x80 / 255.0f, 1e-6);
    texture.Release();
}

// The loader node reads the project from "resource/004" by its lower-cased file name and its
// textures from the named package of "resource/002".
TEST_F(SpriteDrawTest, LoaderNodeRegistersProjects) {
    // An archive inside an archive: the entry character.dat is itself a package holding box.dds.
    // The loader is later given "character/character.ctpk", so the folder is dropped and the
    // extension exchanged to find it.
    ArchiveWriter textures;
    textures.Add(u"character.dat", PackageImage({{u"box.dds", BoxPng()}}));
    std::vector<uint8_t> image;
    ASSERT_TRUE(textures.Build(&image));
    rendertest::Environment().folder->Write("002", image);
    ArchiveWriter sprites;
    sprites.Add(u"cha_00.ssbp", spritetest::Bake(BoxSource("")));
    ASSERT_TRUE(sprites.Build(&image));
    rendertest::Environment().folder->Write("004", image);

    std::vector<uint8_t> bytes;
    // The first path differs from the entry in its case and has a folder in front, and is still
    // found. The other two return false: one has no entry in the archive, and the other cannot be
    // converted from code page 932.
    EXPECT_TRUE(OpenSpriteStudioFile("Character/CHA_00.SSBP", &bytes));
    EXPECT_FALSE(bytes.empty());
    EXPECT_FALSE(OpenSpriteStudioFile("character/cha_01.ssbp", &bytes));
    EXPECT_FALSE(OpenSpriteStudioFile("character/\xFF.ssbp", &bytes));

    // Filled beforehand so that the test can tell whether Execute wrote to the buffer.
    char name[32] = "unchanged";
    SSResourceLoader node(&manager, "character/cha_00.ssbp", "character/character.ctpk", name,
                          sizeof name);
    node.Execute();
    EXPECT_STREQ(name, "cha_00");
    const auto project = manager.Find("cha_00");
    ASSERT_NE(project, nullptr);
    EXPECT_FALSE(project->cells.GetTexture(0)->IsEmpty());

    char missing[32] = "unchanged";
    SSResourceLoader absent(&manager, "enemy/ene_999.ssbp", "enemy/enemy.ctpk", missing,
                            sizeof missing);
    absent.Execute();
    // A failed load clears the caller's buffer instead of leaving the old text, so an empty name
    // is the sign of failure.
    EXPECT_STREQ(missing, "");
    // Only the first node's project is registered; the failed one leaves no half-loaded entry
    // behind.
    EXPECT_EQ(manager.Count(), 1u);
}

// A frame of a real file drawn whole: the parts join up into the character, feet on the
// origin.
TEST_F(SpriteDrawTest, SampleFrameInPixels) {
    SKIP_WITHOUT_SAMPLES();
    const std::filesystem::path dir = spritetest::SamplesDir() / "comipo";
    TexturePackage package;
    // PNG data under .dds names, since that is the extension the cell cache looks for.
    FillPackage(&package, {{u"clothes1.dds", spritetest::ReadBytes(dir / "clothes1.png")},
                           {u"face.dds", spritetest::ReadBytes(dir / "face.png")},
                           {u"hair.dds", spritetest::ReadBytes(dir / "hair.png")}});
    std::string error;
    ASSERT_TRUE(manager.AddProjectData("comipo", spritetest::SampleBytes(spritetest::kSamples[0]),
                                       &package, &error))
        << error;
    package.Close();
    ss::Player player(&manager);
    player.SelectProject("comipo");
    player.Play("comipo/idle");
    ClearTo(0);
    context.model.SetIdentity();
    // The root goes to window pixel (400, 80), so the probe below the feet at y 60 lies 20 pixels
    // under it and has to stay black.
    context.Translate({200, 400, 0});
    DrawSpriteAnimation(&player, context, quad, 1, 1, 1, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Window pixels (from the lower-left corner) in flat areas of the picture.
    struct Probe {
        const char* what;
        int x, y;
        testsupport::GlContext::Rgba colour;
    };
    const Probe probes[] = {
        {"sweater", 400, 230, {108, 101, 98, 255}},  {"ribbon", 480, 345, {251, 228, 51, 255}},
        {"hair", 360, 340, {249, 182, 97, 255}},     {"left of her", 300, 180, {0, 0, 0, 255}},
        {"below the feet", 400, 60, {0, 0, 0, 255}},
    };
    for (const Probe& p : probes) {
        std::string message;
        EXPECT_TRUE(Gl().Probe(p.x, p.y, p.colour, 6, &message)) << p.what << ": " << message;
    }
}

}  // namespace
