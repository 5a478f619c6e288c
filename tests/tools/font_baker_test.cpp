/*
 * Bakes characters from installed system fonts into a package and reads it back with the archive
 * and descriptor parsers. CollectCharacters gathers code points from text, Bake draws a set of
 * them into pages and lists those that no font has, and WritePackage stores the descriptor as the
 * first entry with the pages behind it. A separate test, which needs no fonts, checks that the
 * demo UI atlases have something drawn where the part table points.
 */
#include "tools/fontbake/font_baker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "render/font_map.h"
#include "runtime/archive.h"
#include "tools/demo_ui/ui_art.h"
#include "ui/kit/ui_part_table.h"

namespace {

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

class FontBakerTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running. One missing font skips every test of this
    // fixture, even those that use only one font or none.
    void SetUp() override {
        if (!std::filesystem::exists(kSans) || !std::filesystem::exists(kGothic)) {
            GTEST_SKIP() << "the font packages of scripts/install-deps.sh are not installed";
        }
    }
};

TEST_F(FontBakerTest, CollectsTheCharactersOfTheTextsWithoutLineBreaks) {
    std::set<uint32_t> characters;
    // The last three bytes are UTF-8 for 0x30FB: the payload bits 3, 0x03 and 0x3B give 0x3000 +
    // 0xC0 + 0x3B. Tab, line feed and carriage return are left out.
    ASSERT_TRUE(fontbake::CollectCharacters("ab\na\tc\r\xE3\x83\xBB", &characters));
    EXPECT_EQ(characters, (std::set<uint32_t>{'a', 'b', 'c', 0x30FB}));
    // The byte 0xFF cannot occur in UTF-8, so the text is refused.
    EXPECT_FALSE(fontbake::CollectCharacters("\xFF", &characters));
}

TEST_F(FontBakerTest, ThePackageReadsBackAsTheGameReadsIt) {
    std::set<uint32_t> characters = {'A', 'g', ' ', 0x30FB};
    fontbake::BakeOptions options;
    options.fontPaths = {kSans, kGothic};
    options.pixelSize = 60;
    options.pageSize = 256;
    fontbake::BakedFont font;
    std::string error;
    ASSERT_TRUE(fontbake::Bake(characters, options, &font, &error)) << error;
    EXPECT_TRUE(font.missing.empty());
    std::vector<uint8_t> package;
    ASSERT_TRUE(fontbake::WritePackage(font, &package, &error)) << error;

    ArchiveDirectory directory;
    ASSERT_TRUE(ArchiveDirectory::Open(package.data(), package.size(), &directory));
    ASSERT_EQ(directory.Count(), 1 + font.pages.size());
    const ArchiveEntry first = directory.Entry(0);
    FontDescriptor descriptor;
    ASSERT_TRUE(ParseFontDescriptor(package.data() + first.offset, first.size, &descriptor));
    EXPECT_EQ(descriptor.fontSize, 60.0f);
    ASSERT_EQ(descriptor.glyphs.size(), 4u);
    for (const FontGlyph& g : descriptor.glyphs) {
        EXPECT_LT(g.page, font.pages.size());
        EXPECT_LE(g.x + g.width, 256);
        EXPECT_LE(g.y + g.height, 256);
        EXPECT_GT(g.xadvance, 0);
        // A space moves the pen but may have an empty box.
        if (g.id != ' ') {
            EXPECT_GT(g.width, 0);
        }
    }
    // 'g' reaches below the baseline that 'A' stands on.
    const FontGlyph& a = descriptor.glyphs[1];
    // Glyphs are expected in code point order: space, 'A', 'g', 0x30FB. The id checks below guard
    // these fixed indices.
    const FontGlyph& g = descriptor.glyphs[2];
    ASSERT_EQ(a.id, uint32_t('A'));
    ASSERT_EQ(g.id, uint32_t('g'));
    // Offsets grow downwards, so offset plus height is a glyph's lower edge.
    EXPECT_GT(g.yoffset + g.height, a.yoffset + a.height);
    const ArchiveEntry page = directory.Entry(1);
    EXPECT_EQ(package[page.offset + 1], 'P');  // a PNG image
}

TEST_F(FontBakerTest, ACharacterNoFontHasIsReported) {
    fontbake::BakeOptions options;
    options.fontPaths = {kSans};
    fontbake::BakedFont font;
    std::string error;
    // A missing character does not make the bake fail; it is only listed.
    ASSERT_TRUE(fontbake::Bake({'A', 0x30FB}, options, &font, &error)) << error;
    EXPECT_EQ(font.missing, (std::vector<uint32_t>{0x30FB}));
}

TEST(DemoUiArt, EveryDrawnPartHasAnOpaqueCellInItsPowerOfTwoAtlas) {
    for (int32_t t = 0; t < kUiAtlasTextureCount; ++t) {
        const demoui::Image atlas = demoui::DrawAtlas(t);
        const uint32_t size = demoui::AtlasSize(t);
        EXPECT_EQ(size & (size - 1), 0u);
        for (int32_t g = 0; g < kUiPartGroupCount; ++g) {
            for (int32_t i = 0; i < kUiPartGroups[g].count; ++i) {
                const UiPart& part = kUiPartGroups[g].parts[i];
                if (part.texture != t) {
                    continue;
                }
                const float cu = part.u + part.uSize / 2.0f, cv = part.v + part.vSize / 2.0f;
                const uint32_t x = uint32_t(cu * float(size)), y = uint32_t(cv * float(size));
                // Four bytes per pixel with alpha last: at size 256, pixel (10, 2) has its alpha
                // at (2 * 256 + 10) * 4 + 3 = 2091.
                EXPECT_GT(atlas.rgba[(size_t(y) * size + x) * 4 + 3], 0)
                    << std::hex << ((g << 8) | i);
            }
        }
    }
}

}  // namespace
