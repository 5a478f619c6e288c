/*
 * Checks how texture names map to package entries, how image files decode in memory, and how the
 * results reach GL, the shared manager and the package loader. The name and decode tests need no
 * GL, and the decode fixture only sets up the memory pools; the remaining tests build on the GL
 * fixture. Input files are generated in the tests, so exact pixels, sizes and pool usage can be
 * expected. Ownership is a recurring concern: some pixels live in a pool and others point into the
 * file bytes, which must then outlive the texture.
 */
#include "render/texture.h"

#include <gtest/gtest.h>

#include "render/gl_api.h"
#include "render/texture_package.h"
#include "tests/render/render_fixture.h"
#include "tools/imagegen/image_writer.h"

namespace {

using rendertest::GlTest;
using rendertest::MakePng;

TEST(TextureNames, EntryNamesTakeDds) {
    // Only the part after the last dot is replaced, so a.b.tga keeps its first dot. The directory
    // stays, and a name without a dot is returned unchanged.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"x.tga", u"x.dds"},
        {u"a.b.tga", u"a.b.dds"},
        {u"wall/brick.tga", u"wall/brick.dds"},
        {u"plain", u"plain"},
    };
    for (const auto& [name, entry] : cases)
        EXPECT_EQ(TextureEntryName(name), entry);
}

TEST(TextureNames, PackageNamesTakeDatAndLowerCase) {
    // Unlike texture entries, package names lose their directory, with either kind of slash, and
    // are lower-cased. UI/Common.CTPK becomes common.dat, and a name without a dot gets no
    // extension.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"enemy/enemy.ctpk", u"enemy.dat"},
        {u"UI/Common.CTPK", u"common.dat"},
        {u"a.b.ctpk", u"a.b.dat"},
        {u"dir\\NoDot", u"nodot"},
    };
    for (const auto& [name, entry] : cases)
        EXPECT_EQ(PackageEntryName(name), entry);
}

class TextureDecode : public ::testing::Test {
protected:
    void SetUp() override { rendertest::EnsurePools(); }
};

TEST_F(TextureDecode, PngColourTypes) {
    struct Case {
        const char* name;
        int colourType, bitDepth, channels;
        bool accepted;
        uint32_t format;
    };
    // The channels column counts bytes per pixel, which is why 16-bit RGB has 6. Refused kinds
    // expect format 0, the value of a texture that holds no image.
    const Case cases[] = {
        {"rgb", PNG_COLOR_TYPE_RGB, 8, 3, true, GL_RGB},
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, 4, true, GL_RGBA},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, 1, false, 0},
        {"grey alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, false, 0},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, 1, false, 0},
        {"rgb 16-bit", PNG_COLOR_TYPE_RGB, 16, 6, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = 3, h = 2;
        // A width of 3 makes an RGB row 9 bytes, not a multiple of four, so the expected data size
        // of 18 also shows that rows are stored without padding.
        std::vector<uint8_t> rows(size_t(w) * h * c.channels, 0x40);
        std::vector<png_color> palette;
        // Only the palette type needs colours in the file; 256 entries make the index 0x40 valid,
        // so the image is refused for its type and not for being damaged.
        if (c.colourType == PNG_COLOR_TYPE_PALETTE)
            palette.assign(256, png_color{1, 2, 3});
        std::vector<uint8_t> file = MakePng(w, h, c.colourType, c.bitDepth, rows, palette);
        ASSERT_FALSE(file.empty());
        CTexture texture;
        EXPECT_EQ(texture.Decode(file.data(), file.size(), false), c.accepted);
        EXPECT_EQ(texture.colour.format, c.format);
        if (c.accepted) {
            EXPECT_EQ(texture.colour.width, w);
            EXPECT_EQ(texture.colour.dataSize, uint32_t(w * h * c.channels));
            EXPECT_EQ(texture.colour.decodedCrc, texture.colour.fileCrc);
            EXPECT_EQ(texture.colour.pixels[0], 0x40);
        } else {
            EXPECT_EQ(texture.colour.pixels, nullptr);
        }
        texture.ReleaseData();
    }
}

TEST_F(TextureDecode, TruncatedAndForeignDataFail) {
    std::vector<uint8_t> file = MakePng(4, 4, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(48, 9));
    // The cuts leave nothing, one byte less than the PNG signature, the bare signature, and an
    // unfinished header chunk. The last one removes the 12-byte end chunk plus one byte of the
    // chunk before it.
    for (size_t cut : {size_t(0), size_t(7), size_t(8), size_t(30), file.size() - 13}) {
        std::vector<uint8_t> part(file.begin(), file.begin() + cut);
        CTexture texture;
        EXPECT_FALSE(texture.Decode(part.data(), part.size(), false)) << cut;
        // A failed decode leaves no pixels behind, so the loop has nothing to release.
        EXPECT_EQ(texture.colour.pixels, nullptr);
    }
    uint8_t junk[200] = {1, 2, 3};
    CTexture texture;
    EXPECT_FALSE(texture.Decode(junk, sizeof(junk), false));
}

TEST_F(TextureDecode, GxtBecomesIndexImageAndPalette) {
    imagegen::GxtSpec spec;
    spec.width = 2;
    spec.height = 1;
    spec.formatWord = 0x94001000;
    spec.palette16Count = 1;
    std::vector<uint8_t> palette(64, 0);
    palette[0] = 10, palette[1] = 20, palette[2] = 30, palette[3] = 40;  // B G R A
    // The single index byte 0x21 holds two pixels, low half first: 1, then 2. They are expected as
    // 16 and 32, each index times 16.
    std::vector<uint8_t> file = imagegen::MakeGxt(spec, {0x21}, palette);
    CTexture texture;
    ASSERT_TRUE(texture.Decode(file.data(), file.size(), false));
    EXPECT_EQ(texture.colour.format, uint32_t(GL_LUMINANCE));
    EXPECT_EQ(texture.colour.pixels[0], 16);
    EXPECT_EQ(texture.colour.pixels[1], 32);
    EXPECT_EQ(texture.colour.paletteCount, 1);
    // A single palette of 16 colours, 64 bytes, still gives a palette image of 16 by 16.
    EXPECT_EQ(texture.second.width, 16);
    EXPECT_EQ(texture.second.height, 16);
    const uint8_t* entry = texture.second.pixels;
    // The stored bytes 10, 20, 30, 40 are blue, green, red and alpha; the decoded entry swaps blue
    // and red to give 30, 20, 10, 40.
    EXPECT_EQ(std::vector<uint8_t>(entry, entry + 4), (std::vector<uint8_t>{30, 20, 10, 40}));
    // The same texture object is decoded into again below, so the first image is given back here.
    texture.ReleaseData();

    // Layout 0x4000 keeps the byte order and makes entry 0 transparent.
    spec.formatWord = 0x95004000;
    spec.palette16Count = 0;
    spec.palette256Count = 1;
    // 256 entries of four bytes, all 200. The expected alphas of 0 for entry 0 and 255 for entry 1
    // therefore cannot be copies of the file's alpha.
    std::vector<uint8_t> big(1024, 200);
    file = imagegen::MakeGxt(spec, {3, 4}, big);
    ASSERT_TRUE(texture.Decode(file.data(), file.size(), false));
    EXPECT_EQ(texture.second.width, 256);
    EXPECT_EQ(texture.second.pixels[3], 0);
    EXPECT_EQ(texture.second.pixels[7], 255);
    // With 256 colours each index fills a whole byte and is kept as it is, so 4 stays 4 and is not
    // multiplied by 16.
    EXPECT_EQ(texture.colour.pixels[1], 4);
    texture.ReleaseData();
}

TEST_F(TextureDecode, DdsColourWithPngNormalFreesOnlyThePng) {
    CMemory* pool = GetMemoryPool(MemoryPool::Texture);
    // Taken before any decoding, so the comparison after the release shows whether the pool got
    // everything back.
    const uint32_t before = pool->GetInUse();
    std::vector<uint8_t> dds = imagegen::MakeDds({4, 4, 1, "DXT1"}, std::vector<uint8_t>(8, 0x55));
    std::vector<uint8_t> png = MakePng(2, 2, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(12, 1));
    CTexture texture;
    ASSERT_TRUE(texture.Decode(dds.data(), dds.size(), false));
    ASSERT_TRUE(texture.DecodeNormal(png.data(), png.size()));
    // The DDS pixels stay in the file buffer, while the PNG has to be unpacked into pool memory.
    // Releasing must free only the second; giving the pool a pointer into the vector would corrupt
    // it.
    EXPECT_FALSE(texture.ownsColourPixels);
    EXPECT_TRUE(texture.ownsSecondPixels);
    EXPECT_GT(pool->GetInUse(), before);
    texture.ReleaseData();
    EXPECT_EQ(pool->GetInUse(), before);
    EXPECT_EQ(texture.colour.pixels, nullptr);
    EXPECT_EQ(dds[128], 0x55);  // the file data is left alone
}

class TextureGl : public GlTest {};

TEST_F(TextureGl, Dxt1WithMipsUploadsEveryLevel) {
    // Either extension is enough for DXT1; with neither the upload cannot be tested.
    if (!Gl().HasExtension("GL_EXT_texture_compression_s3tc") &&
        !Gl().HasExtension("GL_EXT_texture_compression_dxt1")) {
        GTEST_SKIP() << "no S3TC";
    }
    // 16 x 16 with 4 levels: 16, 8, 4 and 2 pixels wide.
    const uint32_t bytes = 128 + 32 + 8 + 8;
    // DXT1 takes 8 bytes per block of 4 by 4 pixels, so 16 pixels square is 16 blocks or 128 bytes
    // and 8 square is 32. The 4 and 2 pixel levels each need one whole block, giving 176 bytes in
    // all.
    std::vector<uint8_t> file = imagegen::MakeDds({16, 16, 4, "DXT1"}, std::vector<uint8_t>(bytes));
    CTexture texture;
    ASSERT_TRUE(texture.Decode(file.data(), file.size(), false));
    // The count leaves out the base level: a file with 4 levels gives 3.
    EXPECT_EQ(texture.colour.mipLevels, 3);
    const uint64_t before = glapi::CallCount();
    texture.colour.Upload();
    // GenTextures, BindTexture, four sampler parameters, then one call per level.
    EXPECT_EQ(glapi::CallCount() - before, 6u + 4u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // -1 stands for no GL texture, and ReleaseData below must put it back.
    EXPECT_NE(texture.colour.glName, -1);
    texture.ReleaseData();
    EXPECT_EQ(texture.colour.glName, -1);
}

TEST_F(TextureGl, UnsupportedDdsLayoutIsNoImage) {
    imagegen::DdsSpec spec{2, 2, 1, ""};
    spec.bitCount = 16;
    // The empty code means the bit masks describe the pixels, and the bits of 0x1234 do not form
    // one continuous run, so the mask fits no ordinary 16-bit layout.
    spec.greenMask = 0x1234;
    std::vector<uint8_t> file = imagegen::MakeDds(spec, std::vector<uint8_t>(8));
    CTexture texture;
    EXPECT_FALSE(texture.Decode(file.data(), file.size(), true));
    EXPECT_EQ(texture.colour.glName, -1);
}

TEST_F(TextureGl, ManagerSharesTexturesByCrc) {
    CTextureManager& manager = CTextureManager::GetInstance();
    // The two images share size and type and differ only in pixel values, so nothing but their
    // contents can tell them apart.
    std::vector<uint8_t> a =
        MakePng(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, std::vector<uint8_t>(16, 7));
    std::vector<uint8_t> b =
        MakePng(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, std::vector<uint8_t>(16, 8));
    CTexture* first = manager.CreateFromMemory(a.data(), a.size());
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->colour.glName, -1);
    // The same bytes must return the very same object, which is why three successful calls end in
    // a count of 2.
    EXPECT_EQ(manager.CreateFromMemory(a.data(), a.size()), first);
    CTexture* other = manager.CreateFromMemory(b.data(), b.size());
    EXPECT_NE(other, first);
    EXPECT_EQ(manager.Count(), 2u);
    uint8_t junk[16] = {};
    EXPECT_EQ(manager.CreateFromMemory(junk, sizeof(junk)), nullptr);
    // The manager is a singleton that outlives the test, so it is emptied here to keep these
    // textures out of later counts.
    manager.Clear();
    EXPECT_EQ(manager.Count(), 0u);
}

// Writes "resource/002" holding one texture package of the given entries.
bool WritePackageArchive(
    const std::u16string& packageEntry,
    const std::vector<std::pair<std::u16string, std::vector<uint8_t>>>& entries) {
    // A package is itself an archive stored as one entry of the outer archive, so it must be built
    // first. If either build fails, the function returns false before writing the file.
    ArchiveWriter package;
    for (const auto& [name, bytes] : entries)
        package.Add(name, bytes);
    std::vector<uint8_t> packageImage;
    ArchiveWriter archive;
    std::vector<uint8_t> archiveImage;
    if (!package.Build(&packageImage))
        return false;
    archive.Add(packageEntry, packageImage);
    if (!archive.Build(&archiveImage))
        return false;
    rendertest::Environment().folder->Write("002", archiveImage);
    return true;
}

TEST_F(TextureGl, PackageLookupAndMissingEntries) {
    std::vector<uint8_t> png = MakePng(2, 2, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(12, 3));
    // The entries are stored under the .dds names that the lookup derives from .tga, yet hold PNG
    // data, so the decoder must go by the contents and not by the extension.
    ASSERT_TRUE(
        WritePackageArchive(u"stage.dat", {{u"wall/brick.dds", png}, {u"brick_n.dds", png}}));

    TexturePackage pkg;
    pkg.Open(u"fields/STAGE.ctpk");
    ASSERT_TRUE(pkg.IsOpen());
    EXPECT_EQ(pkg.name, u"stage.dat");
    CMemory* main = GetMemoryPool(MemoryPool::Main);
    TextureImage image;
    EXPECT_TRUE(image.LoadFromPackage(pkg, u"wall/brick.tga", main));
    EXPECT_FALSE(image.IsEmpty());
    EXPECT_TRUE(image.LoadNormalMap(pkg, u"brick_n.tga"));
    EXPECT_FALSE(image.LoadNormalMap(pkg, u"none_n.tga"));
    TextureImage missing;
    // A missing colour image still returns true and leaves the image empty, whereas a missing
    // normal map returns false. Callers have to ask IsEmpty to learn whether a colour image was
    // found.
    EXPECT_TRUE(missing.LoadFromPackage(pkg, u"nothing.tga", main));
    EXPECT_TRUE(missing.IsEmpty());
    pkg.Close();
    EXPECT_FALSE(pkg.IsOpen());
    // A closed package finds nothing and reads no directory.
    TextureImage fromClosed;
    EXPECT_TRUE(fromClosed.LoadFromPackage(pkg, u"wall/brick.tga", main));
    EXPECT_TRUE(fromClosed.IsEmpty());
    TexturePackage absent;
    absent.Open(u"absent.ctpk");
    EXPECT_FALSE(absent.IsOpen());
    image.Release();
}

// A texture or package loaded over a loaded one drops the old data first: DDS pixels point
// into the old file buffer, and the pool gets back everything the first load took.
TEST_F(TextureGl, LoadingAgainDropsWhatWasLoaded) {
    const std::vector<uint8_t> dds = imagegen::MakeDds({4, 4, 1, "DXT1"}, std::vector<uint8_t>(8));
    ASSERT_TRUE(WritePackageArchive(u"reload.dat", {{u"a.dds", dds}}));

    TexturePackage pkg;
    pkg.Open(u"reload.ctpk");
    ASSERT_TRUE(pkg.IsOpen());
    pkg.Open(u"reload.ctpk");
    ASSERT_TRUE(pkg.IsOpen());

    CMemory* main = GetMemoryPool(MemoryPool::Main);
    // Measured with the package already open, so that the final comparison covers only what the
    // image loads took and gave back.
    const uint32_t baseline = main->GetInUse();
    TextureImage image;
    image.LoadFromPackage(pkg, u"a.tga", main);
    ASSERT_FALSE(image.IsEmpty());
    // The DDS pixels begin after the 4-byte magic and the 124-byte header, inside the buffer the
    // image holds. Freeing that buffer while keeping the pixel pointer would leave it dangling.
    EXPECT_EQ(image.texture.colour.pixels, image.colourFile + 128);
    image.LoadFromPackage(pkg, u"a.tga", main);
    EXPECT_FALSE(image.IsEmpty());
    // A load that finds nothing must still drop the previous image; otherwise the old texture
    // would stay on show under the new name.
    image.LoadFromPackage(pkg, u"missing.tga", main);
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.colourFile, nullptr);
    EXPECT_EQ(main->GetInUse(), baseline);

    // A package opened again under a missing name keeps nothing of the old one.
    pkg.Open(u"absent.ctpk");
    EXPECT_FALSE(pkg.IsOpen());
    EXPECT_EQ(pkg.data, nullptr);
}

}  // namespace
