/*
 * DDS and GXT files are generated in memory, some of them damaged on purpose, and read back
 * through the image readers. A reader fills an info record whose pointers lead into the file
 * buffer, and it may convert pixels in that same buffer, so the buffer has to outlive the record
 * and cannot be reused as if it were unchanged. A file that is refused is recognised by a width of
 * 0.
 */
#include "render/image_readers.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "tests/render/render_env.h"
#include "tools/imagegen/image_writer.h"

namespace {

using imagegen::DdsSpec;
using imagegen::GxtSpec;

TEST(DdsReader, DxtFormatsAndMipLevels) {
    DdsSpec spec{4, 4, 3, "DXT5"};
    // Levels of 4 x 4, 2 x 2 and 1 x 1 pixels each take one whole 16-byte block, hence 16 x 3.
    std::vector<uint8_t> file = imagegen::MakeDds(spec, std::vector<uint8_t>(16 * 3, 0));
    DdsImageInfo info;
    ReadDds(file.data(), file.size(), &info);
    EXPECT_EQ(info.format, 0x83F3u);
    // The count leaves out level 0, so three stored levels give 2. A header count of 0, as below,
    // also gives 0 and not -1.
    EXPECT_EQ(info.mipLevels, 2);
    // The pixels are not copied; they start right after the 128-byte header.
    EXPECT_EQ(info.pixels, file.data() + 128);

    spec.fourCc = "DXT1";
    spec.mipCount = 0;
    file = imagegen::MakeDds(spec, std::vector<uint8_t>(8, 0));
    ReadDds(file.data(), file.size(), &info);
    EXPECT_EQ(info.format, 0x83F1u);
    EXPECT_EQ(info.mipLevels, 0);
}

TEST(DdsReader, DamagedFilesGiveNoImage) {
    struct Case {
        const char* name;
        DdsSpec spec;
        size_t payload;
    };
    // In the first case the five levels need 128 + 32 + 8 + 8 + 8 = 184 bytes and only 168 are
    // there. The second needs 16 blocks of 16 bytes, 256, and is one byte short.
    const Case cases[] = {
        {"mip chain past the end", {16, 16, 5, "DXT1"}, 128 + 32 + 8},
        {"level 0 past the end", {16, 16, 1, "DXT5"}, 255},
        {"masked pixels past the end", {8, 8, 1, "", 32, 0xFF}, 8 * 8 * 4 - 1},
        {"zero width", {0, 4, 1, "DXT1"}, 8},
        {"absurd mip count", {4, 4, 100000, "DXT1"}, 8},
        // 16384 x 16384 blocks of 16 bytes: exactly 2^32 bytes, which 32 bits would call 0.
        {"level of 2^32 bytes", {65536, 65536, 1, "DXT5"}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = imagegen::MakeDds(c.spec, std::vector<uint8_t>(c.payload));
        DdsImageInfo info;
        ReadDds(file.data(), file.size(), &info);
        EXPECT_EQ(info.width, 0);
    }
    // The signature is right but the file ends within the 128-byte header, so the size has to be
    // checked before the header fields are read.
    uint8_t shortFile[100] = {'D', 'D', 'S', ' '};
    DdsImageInfo info;
    ReadDds(shortFile, sizeof(shortFile), &info);
    EXPECT_EQ(info.width, 0);
}

// The pixel is given as stored and as it should stand after the reader's conversion.
struct MaskedCase {
    const char* name;
    uint32_t bitCount, redMask, greenMask, alphaMask;
    std::vector<uint8_t> pixel;
    uint32_t format, type;
    std::vector<uint8_t> converted;
};

TEST(DdsReader, MaskedLayoutsAndTheirConversions) {
    // The 32-bit cases state no alpha mask, yet they are read as RGBA and keep their fourth byte.
    // A layout the reader does not know gives format 0 and leaves the bytes alone.
    const MaskedCase cases[] = {
        {"alpha 8", 8, 0, 0, 0xFF, {0x7F}, GL_ALPHA, GL_UNSIGNED_BYTE, {0x7F}},
        {"luminance 8", 8, 0xFF, 0, 0, {0x7F}, GL_LUMINANCE, GL_UNSIGNED_BYTE, {0x7F}},
        {"luminance alpha",
         16,
         0xFF,
         0,
         0xFF00,
         {1, 2},
         GL_LUMINANCE_ALPHA,
         GL_UNSIGNED_BYTE,
         {1, 2}},
        // A4 R4 G4 B4 = 0xA123 becomes R G B A = 0x123A.
        {"argb4444",
         16,
         0x0F00,
         0x00F0,
         0xF000,
         {0x23, 0xA1},
         GL_RGBA,
         GL_UNSIGNED_SHORT_4_4_4_4,
         {0x3A, 0x12}},
        // Only alpha and the lowest blue bit: 0x8001 becomes 0x0003.
        {"argb1555",
         16,
         0x7C00,
         0x03E0,
         0x8000,
         {0x01, 0x80},
         GL_RGBA,
         GL_UNSIGNED_SHORT_5_5_5_1,
         {0x03, 0x00}},
        {"rgb565",
         16,
         0xF800,
         0x07E0,
         0,
         {0x34, 0x12},
         GL_RGB,
         GL_UNSIGNED_SHORT_5_6_5,
         {0x34, 0x12}},
        {"rgba4444",
         16,
         0xF000,
         0x0F00,
         0x000F,
         {0x34, 0x12},
         GL_RGBA,
         GL_UNSIGNED_SHORT_4_4_4_4,
         {0x34, 0x12}},
        {"rgb24 in order", 24, 0x0000FF, 0xFF00, 0, {1, 2, 3}, GL_RGB, GL_UNSIGNED_BYTE, {1, 2, 3}},
        {"bgr24 swapped", 24, 0xFF0000, 0xFF00, 0, {1, 2, 3}, GL_RGB, GL_UNSIGNED_BYTE, {3, 2, 1}},
        {"rgba32 in order",
         32,
         0x000000FF,
         0xFF00,
         0,
         {1, 2, 3, 4},
         GL_RGBA,
         GL_UNSIGNED_BYTE,
         {1, 2, 3, 4}},
        {"bgra32 swapped",
         32,
         0x00FF0000,
         0xFF00,
         0,
         {1, 2, 3, 4},
         GL_RGBA,
         GL_UNSIGNED_BYTE,
         {3, 2, 1, 4}},
        {"unsupported", 16, 0, 0x1234, 0, {1, 2}, 0, GL_UNSIGNED_BYTE, {1, 2}},
    };
    for (const MaskedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty four-character code makes the masks describe the layout.
        DdsSpec spec{1, 1, 1, ""};
        spec.bitCount = c.bitCount;
        spec.redMask = c.redMask;
        spec.greenMask = c.greenMask;
        spec.alphaMask = c.alphaMask;
        std::vector<uint8_t> file = imagegen::MakeDds(spec, c.pixel);
        DdsImageInfo info;
        ReadDds(file.data(), file.size(), &info);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.type, c.type);
        // The conversion happens inside the file buffer. With red mask 0xFF0000 red is the third
        // stored byte, so {1, 2, 3} has to become {3, 2, 1}.
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.end()), c.converted);
    }
}

TEST(GxtUnswizzle, MapsTheSwizzledOrder) {
    struct Case {
        int width, height;
        uint32_t index;
        int x, y;
    };
    // The index bits alternate, lowest to y and next to x, so 3 is (1, 1). In a 16 x 8 image the
    // first 64 indices fill the left 8 x 8 square, and index 64 starts the next one at x 8.
    const Case cases[] = {
        {8, 8, 1, 0, 1},  {8, 8, 2, 1, 0},  {8, 8, 3, 1, 1},
        {16, 8, 1, 0, 1}, {8, 16, 2, 1, 0}, {16, 8, 64, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " #" << c.index);
        int x = -1, y = -1;
        UnswizzleGxt(c.index, c.width, c.height, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

// Because 7 is odd, 256 bytes in a row are all different, so a single misplaced texel shows up in
// the images of at most 128 bytes below.
std::vector<uint8_t> Ramp(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 7 + 1);
    return v;
}

TEST(GxtReader, SwizzledImagesComeOutInRowOrder) {
    rendertest::EnsurePools();  // the unswizzle walk borrows a Temp-pool buffer
    for (auto [w, h] : {std::pair{8, 8}, std::pair{16, 8}, std::pair{8, 16}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        GxtSpec spec;
        spec.width = uint16_t(w);
        spec.height = uint16_t(h);
        spec.swizzled = true;
        spec.palette256Count = 1;
        const std::vector<uint8_t> image = Ramp(size_t(w) * h);
        // The writer gets the image in row order and stores it swizzled. One palette of 256
        // entries takes 1024 bytes.
        std::vector<uint8_t> file = imagegen::MakeGxt(spec, image, std::vector<uint8_t>(1024));
        GxtImageInfo info;
        ReadGxt(file.data(), file.size(), &info);
        // The image pointer is read next, so the test stops here if the file was refused.
        ASSERT_EQ(info.width, w);
        EXPECT_EQ(std::vector<uint8_t>(info.image, info.image + image.size()), image);
        EXPECT_EQ(info.palette256Count, 1u);
        // The palettes stay in the file buffer, at its very end.
        EXPECT_EQ(info.palettes256, file.data() + file.size() - 1024);
    }
}

TEST(GxtReader, DamagedOrUnsupportedFilesGiveNoImage) {
    rendertest::EnsurePools();
    GxtSpec base;
    base.width = 4;
    base.height = 4;
    base.palette16Count = 1;
    base.formatWord = 0x94001000;
    // At 4 bits a pixel, 4 x 4 pixels take 8 bytes, and a palette of 16 entries takes 64.
    const std::vector<uint8_t> image(8, 0x11), palette(64, 0);
    // The file is taken by value because the reader may change it, so the shared base file stays
    // intact for the next damage.
    auto read = [](std::vector<uint8_t> file) {
        GxtImageInfo info;
        ReadGxt(file.data(), file.size(), &info);
        return info.width;
    };
    // The undamaged file has to be accepted first, or the refusals below would prove nothing.
    EXPECT_EQ(read(imagegen::MakeGxt(base, image, palette)), 4);

    GxtSpec older = base;
    older.version = 0x10000002;
    EXPECT_EQ(read(imagegen::MakeGxt(older, image, palette)), 0);
    GxtSpec two = base;
    two.textureCount = 2;
    EXPECT_EQ(read(imagegen::MakeGxt(two, image, palette)), 0);
    GxtSpec format = base;
    format.formatWord = 0x94002000;
    EXPECT_EQ(read(imagegen::MakeGxt(format, image, palette)), 0);
    GxtSpec many = base;
    many.palette16Count = 17;
    // The data for all 17 palettes are present, so it is the count that gets the file refused, not
    // missing bytes.
    EXPECT_EQ(read(imagegen::MakeGxt(many, image, std::vector<uint8_t>(64 * 17))), 0);
    GxtSpec none = base;
    none.palette16Count = 0;
    EXPECT_EQ(read(imagegen::MakeGxt(none, image, {})), 0);

    std::vector<uint8_t> file = imagegen::MakeGxt(base, image, palette);
    std::vector<uint8_t> damaged = file;
    damaged[36] = 0xFF;  // image size past the end
    EXPECT_EQ(read(damaged), 0);
    damaged = file;
    damaged[20] = 0xF0;  // palettes reach before the file start
    EXPECT_EQ(read(damaged), 0);
    damaged = file;
    // With one side raised to 64 the image would need 64 x 4 / 2 = 128 bytes instead of 8.
    damaged[58] = 64;  // more pixels than the image data hold
    EXPECT_EQ(read(damaged), 0);
    // The palette ends the file, so even the longest cut, one byte short, loses something needed.
    // The first cut is an empty file.
    for (size_t cut = 0; cut < file.size(); ++cut) {
        EXPECT_EQ(read(std::vector<uint8_t>(file.begin(), file.begin() + cut)), 0) << cut;
    }
}

}  // namespace
