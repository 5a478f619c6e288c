/*
 * Bitmap-font text is followed here from descriptor bytes to pixels. The bytes are parsed into
 * glyph records, a font map holds the records together with the page textures, and a sprite turns
 * a text into four vertices for each glyph, which a text list then places, scales and draws. The
 * layout tests only read back counts, sizes and vertices, while the drawing tests build a package
 * with a PNG page and probe the rendered surface. In each layout test the map is given to the
 * sprite before the text, because the layout reads its glyphs from the map.
 */
#include <gtest/gtest.h>

#include <string>

#include "render/font_map.h"
#include "render/font_sprite.h"
#include "render/gl_api.h"
#include "render/text_sprite_list.h"
#include "runtime/text.h"
#include "tests/render/font_fixture.h"
#include "tests/render/render_fixture.h"
#include "tools/pack/archive_writer.h"
#include "tools/png/png_writer.h"

namespace {

using fonttest::Descriptor;
using fonttest::GlyphSpec;
using fonttest::LayoutFont;

class FontPools : public ::testing::Test {
protected:
    void SetUp() override { rendertest::EnsurePools(); }
};

// ---- Descriptor ----

TEST_F(FontPools, DescriptorReadsSizeAndRecordsAndTakesTheAbsoluteSize) {
    // The stored size is negative and the x offset is too, so this one record covers both the
    // absolute value taken for the size and the sign kept for offsets.
    const std::vector<uint8_t> bytes = Descriptor(-24, {{65, 1, 2, 3, 4, -5, 6, 7, 1}});
    FontDescriptor d;
    ASSERT_TRUE(ParseFontDescriptor(bytes.data(), bytes.size(), &d));
    EXPECT_EQ(d.fontSize, 24.0f);
    ASSERT_EQ(d.glyphs.size(), 1u);
    const FontGlyph& g = d.glyphs[0];
    EXPECT_EQ(g.id, 65u);
    EXPECT_EQ(g.x, 1);
    EXPECT_EQ(g.y, 2);
    EXPECT_EQ(g.width, 3);
    EXPECT_EQ(g.height, 4);
    EXPECT_EQ(g.xoffset, -5);
    EXPECT_EQ(g.yoffset, 6);
    EXPECT_EQ(g.xadvance, 7);
    EXPECT_EQ(g.page, 1);
}

TEST_F(FontPools, DamagedDescriptorsAreRefusedWhole) {
    // A well-formed base, which the parser has to accept for the damaged copies below to mean
    // anything.
    const std::vector<uint8_t> good = Descriptor(10, {{65, 0, 0, 1, 1, 0, 0, 1, 0}});
    // Offsets of the size words: info at 5, common after the info block, and so on.
    const size_t infoSize = 5;
    // From the info size word, 4 size bytes, 16 bytes of info and 1 type byte lead to the next
    // size word: 5 + 5 + 16 = 26.
    const size_t commonSize = infoSize + 5 + 16;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 4)});
    auto bigInfo = good;
    bigInfo[infoSize] = 0xFF;
    bigInfo[infoSize + 1] = 0xFF;
    cases.push_back({"info block past the end", bigInfo});
    auto tinyInfo = Descriptor(10, {});
    // The info data start at 9, after the 4-byte header, a type byte and 4 size bytes. Erasing 15
    // bytes from 10 leaves one data byte, and the size word is lowered to match, so only the
    // missing font size is wrong.
    tinyInfo.erase(tinyInfo.begin() + 10, tinyInfo.begin() + 10 + 15);  // 1-byte info
    tinyInfo[infoSize] = 1;
    tinyInfo[infoSize + 1] = 0;
    cases.push_back({"info block without a size", tinyInfo});
    auto bigCommon = good;
    bigCommon[commonSize] = 0xF0;
    cases.push_back({"common block past the end", bigCommon});
    cases.push_back({"chars block cut off", std::vector<uint8_t>(good.begin(), good.end() - 5)});
    // The last 25 bytes are the whole chars block: a type byte, 4 size bytes and one 20-byte
    // record. Cutting 5 bytes, as in the case before, leaves that record with 15 of its 20.
    cases.push_back({"no chars block", std::vector<uint8_t>(good.begin(), good.end() - 25)});
    for (const Case& c : cases) {
        FontDescriptor d;
        std::string error;
        EXPECT_FALSE(ParseFontDescriptor(c.bytes.data(), c.bytes.size(), &d, &error)) << c.name;
        // A refusal has to come with a reason, not just a false result.
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST_F(FontPools, ABadPackageLeavesTheMapEmpty) {
    CFontMap map;
    const uint8_t junk[] = {9, 0, 0, 0, 1};
    EXPECT_FALSE(map.Load(junk, sizeof(junk)));
    // After a failed load the map still answers its queries, with zeros.
    EXPECT_EQ(map.FontSize(), 0.0f);
    EXPECT_EQ(map.PageCount(), 0u);
    EXPECT_FALSE(map.HasGlyphs());
}

// ---- Layout ----

TEST_F(FontPools, LineFeedStartsTheNextLineOneFontSizePlusTheSpacingLower) {
    LayoutFont font(10);
    CFontSprite sprite;
    sprite.Init(&font.map);
    sprite.SetLineSpacing(20.0f);
    sprite.SetText(u"ab\ncd");
    ASSERT_EQ(sprite.GetGlyphCount(), 4u);
    // The line feed takes no slot, so glyph 2 is 'c'. Its y is the font size plus the spacing, 10
    // + 20 = 30.
    const PrimVer2VT* c = sprite.GlyphVertices(2);
    EXPECT_EQ(c[0].x, 0.0f);
    EXPECT_EQ(c[0].y, 30.0f);
    EXPECT_EQ(sprite.GetWidth(), 20.0f);
    // Two lines of 30 units each: the spacing below the last line counts as well.
    EXPECT_EQ(sprite.GetHeight(), 60.0f);
}

TEST_F(FontPools, CarriageReturnGoesBackToTheStartOfTheSameLine) {
    LayoutFont font(10);
    CFontSprite sprite;
    sprite.Init(&font.map);
    sprite.SetText(u"ab\rc");
    ASSERT_EQ(sprite.GetGlyphCount(), 3u);
    // Only the pen's x goes back, so 'c' lies exactly over 'a'.
    EXPECT_EQ(sprite.GlyphVertices(2)[0].x, sprite.GlyphVertices(0)[0].x);
    EXPECT_EQ(sprite.GlyphVertices(2)[0].y, sprite.GlyphVertices(0)[0].y);
}

TEST_F(FontPools, VerticesAndTextureCoordinatesFollowTheGlyph) {
    LayoutFont font(10, {{'q', 8, 16, 4, 6, 1, 2, 5, 0}}, 1, 64);
    CFontSprite sprite;
    sprite.Init(&font.map);
    sprite.SetText(u"q");
    const PrimVer2VT* v = sprite.GlyphVertices(0);
    ASSERT_NE(v, nullptr);
    // The margin is in texels: 0.01 / (10 / 64) = 0.064. It widens the sampled rectangle on each
    // side, so the left edge is 8 - 0.064 and the right edge 8 + 4 + 0.064, both divided by the
    // page size of 64.
    const float mu = 0.01f / (10.0f / 64.0f);
    // top-left, bottom-left, top-right, bottom-right
    EXPECT_FLOAT_EQ(v[0].x, 1.0f);
    EXPECT_FLOAT_EQ(v[0].y, 2.0f);
    EXPECT_FLOAT_EQ(v[1].y, 8.0f);
    EXPECT_FLOAT_EQ(v[2].x, 5.0f);
    EXPECT_FLOAT_EQ(v[0].u, (8.0f - mu) / 64.0f);
    EXPECT_FLOAT_EQ(v[3].u, (12.0f + mu) / 64.0f);
    EXPECT_FLOAT_EQ(v[3].v, (22.0f + mu) / 64.0f);
}

TEST_F(FontPools, AFontOfSizeZeroHasNoTextureMargin) {
    // With a size of 0 the margin formula would divide by zero, so the coordinates have to be the
    // bare texel edges, 8 / 64 and (16 + 6) / 64.
    LayoutFont font(0, {{'q', 8, 16, 4, 6, 0, 0, 5, 0}}, 1, 64);
    CFontSprite sprite;
    sprite.Init(&font.map);
    sprite.SetText(u"q");
    const PrimVer2VT* v = sprite.GlyphVertices(0);
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v[0].u, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(v[3].v, 22.0f / 64.0f);
}

TEST_F(FontPools, AGlyphOnAPageTheFontLacksTakesNoSlotAndNoRoom) {
    // The font has one page and 'z' asks for page 3. The second 'a' therefore gets slot 1 and
    // starts at x 10, right after the first.
    LayoutFont font(10, {{'a', 0, 0, 10, 10, 0, 0, 10, 0}, {'z', 0, 0, 10, 10, 0, 0, 10, 3}}, 1);
    CFontSprite sprite;
    sprite.Init(&font.map);
    sprite.SetText(u"aza");
    EXPECT_EQ(sprite.GetGlyphCount(), 2u);
    EXPECT_EQ(sprite.GlyphVertices(1)[0].x, 10.0f);
    EXPECT_EQ(sprite.GetWidth(), 20.0f);
}

TEST_F(FontPools, AMissingCharacterTakesASlotButNoRoom) {
    LayoutFont font(10);
    CFontSprite sprite;
    sprite.Init(&font.map);
    sprite.SetText(u"a\u00E9b");
    EXPECT_EQ(sprite.GetGlyphCount(), 3u);
    EXPECT_EQ(sprite.GlyphVertices(2)[0].x, 10.0f);
    // Laying out an unknown character leaves an entry for it in the map's glyph table, so the
    // table can grow while text is set.
    EXPECT_NE(font.map.Glyphs().find(0xE9), font.map.Glyphs().end());
}

TEST_F(FontPools, AnEmptyFontMapStillTakesText) {
    CFontMap empty;
    CFontSprite sprite;
    sprite.Init(&empty);
    sprite.SetText(u"abc");
    EXPECT_EQ(sprite.GetGlyphCount(), 0u);
    EXPECT_EQ(sprite.GetBoundingWidth(), 0.0f);
}

TEST_F(FontPools, AtMost512GlyphsAndLineBreaksDoNotCount) {
    LayoutFont font(10);
    CFontSprite sprite;
    sprite.Init(&font.map);
    std::u16string text = u"\t\n\r";
    // 603 units go in and the sprite stops at 512 slots; the rest of the text is dropped without
    // an error.
    text += std::u16string(600, u'a');
    sprite.SetText(text.c_str());
    EXPECT_EQ(sprite.GetGlyphCount(), 512u);
}

TEST_F(FontPools, TheSameTextIsLaidOutOnce) {
    LayoutFont font(10);
    CFontSprite sprite;
    sprite.Init(&font.map);
    sprite.SetText(u"same");
    // An equal text must not cause a second layout, which the layout counter shows.
    sprite.SetText(u"same");
    EXPECT_EQ(sprite.GetLayoutCount(), 1u);
    sprite.SetText(u"other");
    EXPECT_EQ(sprite.GetLayoutCount(), 2u);
}

// ---- The drawer's rules ----

TEST(TextFlags, MapToSpriteAlignment) {
    struct Case {
        uint32_t flags, alignment;
    };
    // The cases agree with the bits 0x30 choosing the horizontal side: 0x00 left, 0x10 centre,
    // 0x20 right and 0x30 none at all. 0x100 centres vertically, while 0x200 stays at the top.
    const Case cases[] = {
        {0x111, CFontSprite::kAlignCentreH | CFontSprite::kAlignCentreV},
        {0x122, CFontSprite::kAlignRight | CFontSprite::kAlignCentreV},
        {0x000, CFontSprite::kAlignLeft | CFontSprite::kAlignTop},
        {0x200, CFontSprite::kAlignLeft | CFontSprite::kAlignTop},
        {0x030, CFontSprite::kAlignTop},
        {0x1C0, CFontSprite::kAlignLeft | CFontSprite::kAlignCentreV},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextFlagsToAlignment(c.flags), c.alignment) << std::hex << c.flags;
    }
}

TEST(ButtonNames, FollowTheDeviceKindAndReplaceTheFirstOccurrenceOnly) {
    struct Case {
        int32_t kind;
        const char16_t* text;
        const char16_t* expected;
    };
    // Kind 0 turns buttons into keys, kind 2 renames R to RB, and kinds 1 and 3 leave these texts
    // alone. In the three-button case B becomes "X key", which the X rule does not pick up again
    // because it looks for "X Button".
    const Case cases[] = {
        {0, u"Press A Button", u"Press Z key"},
        {1, u"Press A Button", u"Press A Button"},
        {2, u"R Button to hide", u"RB Button to hide"},
        {0, u"R Button to hide", u"SPACE key to hide"},
        {0, u"A Button or A Button", u"Z key or A Button"},
        {0, u"B Button, X Button, Y Button", u"X key, C key, A key"},
        {3, u"A Button", u"A Button"},
    };
    for (const Case& c : cases) {
        char16_t buffer[64];
        // The expansion edits its buffer in place, so the constant text is copied first.
        CopyWide(buffer, 64, c.text);
        ExpandButtonNames(buffer, 64, c.kind);
        EXPECT_EQ(std::u16string(buffer), std::u16string(c.expected)) << c.kind;
    }
}

TEST(ButtonNames, ALongerNameIsCutAtTheBufferEnd) {
    char16_t buffer[12];
    CopyWide(buffer, 12, u"xR Buttonyz");  // 11 units, full
    // "R Button" has 8 units and "SPACE key" 9, so the result would need 12 units plus the
    // terminator. The buffer holds 12 in all, and the final 'z' is lost.
    ExpandButtonNames(buffer, 12, 0);
    EXPECT_EQ(std::u16string(buffer), std::u16string(u"xSPACE keyy"));
}

TEST_F(FontPools, MeasureAddsFourUnitsAndLineBreaksAloneMeasureFour) {
    LayoutFont font(10);
    TextSpriteList list;
    list.SetFontMap(&font.map);
    float w = 0, h = 0;
    list.MeasureText(u"ab", &w, &h);
    // Two glyphs of 10 units at the 0.2 scale give 4, plus the fixed 4 makes 8. The height uses
    // the font size alone, without line spacing: 10 x 0.2 + 4 = 6.
    EXPECT_FLOAT_EQ(w, 20.0f * 0.2f + 4.0f);
    EXPECT_FLOAT_EQ(h, 10.0f * 0.2f + 4.0f);
    for (const char16_t* text : {u"", u"\n\n", u"\r\t\n"}) {
        list.MeasureText(text, &w, &h);
        EXPECT_EQ(w, 4.0f);
        EXPECT_EQ(h, 4.0f);
    }
    list.MeasureText(u"A Button", &w, &h);  // measured as written
    // Eight characters give 20. The expanded "Z key" would have given 14.
    EXPECT_FLOAT_EQ(w, 80.0f * 0.2f + 4.0f);
}

// ---- Drawing on llvmpipe ----

class FontDrawTest : public rendertest::GlTest {
protected:
    void SetUp() override {
        rendertest::Environment();
        rendertest::GlTest::SetUp();
        // A skip inside the base SetUp only returns from that function, so it has to be checked
        // again here before GL is used.
        if (IsSkipped())
            return;
        // One glyph 'X' of 8 x 8 opaque white texels on a 16 x 16 page.
        std::vector<uint8_t> rgba(16 * 16 * 4, 0);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                uint8_t* p = &rgba[(y * 16 + x) * 4];
                p[0] = p[1] = p[2] = p[3] = 255;
            }
        }
        ArchiveWriter writer;
        writer.Add(std::u16string(u"font.fnt"), Descriptor(10, {{'X', 0, 0, 8, 8, 0, 0, 10, 0}}));
        writer.Add(std::u16string(u"font_0.png"), pngwrite::EncodeRgba(16, 16, rgba));
        ASSERT_TRUE(writer.Build(&package_));
        ASSERT_TRUE(map_.Load(package_.data(), package_.size()));
        ASSERT_EQ(map_.PageCount(), 1u);
        CGraphic::GetInstance().SetScreenSize(rendertest::kSurfaceWidth, rendertest::kSurfaceHeight,
                                              400, 240, 1, 1);
        glapi::Viewport(0, 0, rendertest::kSurfaceWidth, rendertest::kSurfaceHeight);
        glapi::ClearColor(0, 0, 0, 1);
        glapi::Clear(GL_COLOR_BUFFER_BIT);
    }
    // This runs after a skipped SetUp too, when the map was never loaded.
    void TearDown() override { map_.Release(); }

    // Declared before the map, so the package bytes are destroyed after it.
    std::vector<uint8_t> package_;
    CFontMap map_;
};

TEST_F(FontDrawTest, ATextIsDrawnAtItsPlaceInItsColourAndLeftAfterClear) {
    TextSpriteList list;
    list.SetFontMap(&map_);
    list.scale = 10.0f;  // 8 texels x 0.2 x 10 = 16 units = 32 pixels
    list.colour[0] = 1.0f;
    list.colour[1] = list.colour[2] = 0.0f;
    list.AddText(100, 60, 0x000, u"%s", u"X");
    // A centred one: its box (advance 10 wide, font size plus line spacing 30 high, times
    // 2) is centred on (300, 120), so the glyph covers x 290..306, y 90..106.
    list.colour[1] = 1.0f;
    list.AddText(300, 120, 0x111, u"X");
    // No separate draw call is needed: AddText has already drawn each text with the colour set at
    // that moment, so the first stays red although the colour changed afterwards.
    glapi::Finish();
    EXPECT_EQ(list.GetSpriteCount(), 2u);
    using Rgba = testsupport::GlContext::Rgba;
    // Unit (u, v) from the top-left is pixel (2u, 2v) from the top.
    const auto probe = [this](int u, int v, Rgba colour) {
        std::string message;
        // GL counts rows from the bottom, hence the flipped y.
        EXPECT_TRUE(Gl().Probe(2 * u, rendertest::kSurfaceHeight - 1 - 2 * v, colour, 8, &message))
            << message;
    };
    // The first glyph covers x 100..116 and y 60..76. The three probes hit its middle, its right
    // and its left.
    probe(108, 68, Rgba{255, 0, 0, 255});
    probe(120, 68, Rgba{0, 0, 0, 255});
    probe(98, 68, Rgba{0, 0, 0, 255});
    probe(298, 98, Rgba{255, 255, 0, 255});
    probe(298, 110, Rgba{0, 0, 0, 255});
    probe(310, 98, Rgba{0, 0, 0, 255});
    list.Clear();
    EXPECT_EQ(list.GetSpriteCount(), 0u);
}

TEST_F(FontDrawTest, AFormatInTheTextShowsAsWritten) {
    TextSpriteList list;
    list.SetFontMap(&map_);
    list.AddPlainText(0, 0, 0, u"%d%s");
    ASSERT_EQ(list.GetSpriteCount(), 1u);
    // All four units survive; treating the text as a format would have read arguments that were
    // never passed.
    EXPECT_EQ(list.GetSprite(0)->GetTextLength(), 4u);
}

}  // namespace
