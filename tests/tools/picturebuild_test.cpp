// The picture builder: its source reader refuses what it cannot paint, naming the picture and
// layer, and its painter composites the layers as "over" onto a transparent canvas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/picturebuild/picture_painter.h"
#include "tools/picturebuild/picture_source.h"

namespace {

using picturebuild::Canvas;
using picturebuild::Colour;
using picturebuild::Picture;

// The size text is pasted in right after "width":, so it carries the height along: "5000,
// \"height\": 8" gives a picture 5000 wide and 8 high. The layers are pasted between the brackets,
// and an empty string makes an empty list.
std::string OnePicture(const std::string& layers, const std::string& size = "8, \"height\": 8") {
    return R"({"pictures": [{"file": "002/x.package/a.dds", "width": )" + size +
           R"(, "layers": [)" + layers + "]}]}";
}

bool Read(const std::string& text, std::vector<Picture>* pictures, std::string* error) {
    return picturebuild::ReadPictureSource(text, pictures, error);
}

TEST(PictureSource, BadSourcesAreRefusedWithTheLayerAtFault) {
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    // The sources are otherwise well formed, so that the fault named is the one that gets
    // reported. Widths of 0 and 5000 fall on either side of the range 1 to 4096. Layers are
    // numbered from 0, which is why the fault in the second one is expected as layer 1.
    const Case cases[] = {
        {"not JSON", "{", "no JSON object"},
        {"no pictures", R"({"images": []})", "\"pictures\""},
        {"an empty picture", OnePicture("", "0, \"height\": 8"), "1 to 4096"},
        {"a huge picture", OnePicture("", "5000, \"height\": 8"), "1 to 4096"},
        {"a file outside the folder",
         R"({"pictures": [{"file": "../x.dds", "width": 8, "height": 8, "layers": []}]})",
         "inside the output folder"},
        {"an unknown layer", OnePicture(R"({"blob": 1})"), "layer 0 has no known kind"},
        {"a short rectangle", OnePicture(R"({"rect": [0, 0, 4], "colour": "#ffffff"})"),
         "4 numbers"},
        {"a negative size", OnePicture(R"({"rect": [0, 0, -4, 4], "colour": "#ffffff"})"),
         "negative size"},
        {"a bad colour", OnePicture(R"({"rect": [0, 0, 4, 4], "colour": "#fff"})"), "#RRGGBB"},
        {"a colour with a stray digit",
         OnePicture(R"({"rect": [0, 0, 4, 4], "colour": "#ff00zz"})"), "#RRGGBB"},
        {"a polygon of two corners",
         OnePicture(R"({"polygon": [0, 0, 4, 4], "colour": "#fff000"})"), "three x, y pairs"},
        {"text without a size",
         OnePicture(R"({"text": "A", "font": "sans", "at": [0, 8], "colour": "#ffffff"})"),
         "\"size\""},
        {"mist alpha upside down",
         OnePicture(R"({"mist": [0, 0, 8, 8], "colour": "#ffffff", "alpha": [200, 100]})"),
         "low then high"},
        {"the second layer at fault",
         OnePicture(R"({"rect": [0, 0, 4, 4], "colour": "#ffffff"}, {"disc": [1, 1]})"),
         "layer 1 needs \"disc\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Picture> pictures;
        std::string error;
        EXPECT_FALSE(Read(c.text, &pictures, &error));
        // Only a telling part of the message is looked for, so the wording around it can change
        // without touching the table.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// Layers are painted in the order of the list, later ones over earlier ones. Where the rectangle's
// alpha of 0x80, 128 of 255, meets opaque red, blue gets 128 and red keeps 255 * 127 / 255 = 127,
// while the result stays opaque.
TEST(PicturePainter, LayersCompositeOverATransparentCanvas) {
    std::vector<Picture> pictures;
    std::string error;
    ASSERT_TRUE(
        Read(OnePicture(R"({"gradient": [0, 0, 8, 5], "top": "#000000", "bottom": "#ff0000"},
                               {"rect": [0, 0, 4, 8], "colour": "#0000ff80"},
                               {"disc": [6, 6, 1], "colour": "#00ff00"})"),
             &pictures, &error))
        << error;
    // Stops the test here if the count is off, since the canvas size and the painting both use
    // pictures[0].
    ASSERT_EQ(pictures.size(), 1u);
    Canvas canvas(pictures[0].width, pictures[0].height);
    ASSERT_TRUE(picturebuild::Paint(pictures[0], {}, &canvas, &error)) << error;
    // Turns a pixel into a vector of ints, so that four channels are compared at once and gtest
    // prints them as numbers on a failure.
    const auto at = [&canvas](uint32_t x, uint32_t y) {
        const Colour c = canvas.At(x, y);
        return std::vector<int>{c.r, c.g, c.b, c.a};
    };
    // The gradient runs from its top row to its bottom row; below it nothing was painted.
    EXPECT_EQ(at(6, 0), (std::vector<int>{0, 0, 0, 255}));
    // The gradient is 5 rows high, rows 0 to 4, so the full bottom colour is due on row 4 and not
    // one row further down.
    EXPECT_EQ(at(6, 4), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(at(2, 7)[3], 128);  // half-transparent blue over nothing stays half
    // Blue stays at 255 although the alpha is 128: the canvas holds colours that are not
    // multiplied by their alpha. Row 7 lies below the gradient, so there is nothing underneath to
    // mix with.
    EXPECT_EQ(at(2, 7)[2], 255);
    // Half blue over opaque red: a mix, opaque.
    EXPECT_EQ(at(2, 4), (std::vector<int>{127, 0, 128, 255}));
    // The disc covers its centre pixels; its edges only partly.
    EXPECT_EQ(at(6, 6)[1], 255);
    // Asks only for some coverage. The pixel reaches from 6 to 7 on both axes, and its far corner
    // is about 1.41 from the centre, outside the radius of 1, so full alpha cannot be expected.
    EXPECT_GT(at(6, 6)[3], 0);
    // The top row keeps its colour out to the last column, untouched by the rectangle, which ends
    // at x 4, and by the disc.
    EXPECT_EQ(at(7, 0), (std::vector<int>{0, 0, 0, 255}));
}

TEST(PicturePainter, TextNeedsAFontItWasGivenAndDrawsInsideItsBox) {
    std::vector<Picture> pictures;
    std::string error;
    ASSERT_TRUE(Read(OnePicture(R"({"text": "HI", "font": "sans", "size": 20, "at": [32, 24],
                                    "centred": true, "colour": "#ffffff"})",
                                "64, \"height\": 32"),
                     &pictures, &error))
        << error;
    Canvas canvas(64, 32);
    // With an empty font map painting must fail and name the font asked for, not leave the text
    // out silently.
    EXPECT_FALSE(picturebuild::Paint(pictures[0], {}, &canvas, &error));
    EXPECT_NE(error.find("no font named \"sans\""), std::string::npos) << error;
    // Paints onto the same canvas as the failed attempt, so any stray marks from that attempt
    // would count below as well. The test needs this font file to be present on the system.
    ASSERT_TRUE(picturebuild::Paint(pictures[0],
                                    {{"sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}},
                                    &canvas, &error))
        << error;
    int inside = 0, outside = 0;
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            // Counts only pixels more than half covered, so faint smoothing at the edge of a
            // letter does not register as paint outside the box.
            const bool lit = canvas.At(x, y).a > 128;
            // Centred on x 32, standing on the baseline at y 24, 20 pixels high.
            const bool inBox = x >= 16 && x < 48 && y >= 4 && y <= 24;
            (inBox ? inside : outside) += lit ? 1 : 0;
        }
    }
    // The lower bound proves that letters were really drawn; without it an empty canvas would
    // pass, as it has nothing outside the box either.
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
}

}  // namespace
