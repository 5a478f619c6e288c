/*
 * Checks how ComputeScreenLayout centres a picture of fixed proportions in a window, 400 x 480 for
 * two stacked screens and 800 x 480 for one, with y counted from the bottom.
 */
#include "ui/screen_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenLayoutTest, TwoScreensAreLetterboxedAndTheLowerScreenIsCentred) {
    const struct {
        const char* what;
        float width, height;
        PixelRect upper, lowerViewport, lowerScissor;
    } cases[] = {
        {"exact", 400, 480, {0, 240, 400, 240}, {40, 0, 400, 240}, {40, 0, 320, 240}},
        {"exact, doubled", 800, 960, {0, 480, 800, 480}, {80, 0, 800, 480}, {80, 0, 640, 480}},
        {"wide: bars left and right",
         1000,
         480,
         {300, 240, 400, 240},
         {340, 0, 400, 240},
         {340, 0, 320, 240}},
        {"tall: bars above and below",
         400,
         1000,
         {0, 500, 400, 240},
         {40, 260, 400, 240},
         {40, 260, 320, 240}},
        {"odd width truncates",
         1001,
         480,
         {300, 240, 400, 240},
         {340, 0, 400, 240},
         {340, 0, 320, 240}},
    };
    // In the wide case each bar is (1000 - 400) / 2 = 300, and the lower screen starts (400 - 320)
    // / 2 = 40 further right. Its viewport keeps the width of 400; only the scissor cuts it to
    // 320. A width of 1001 gives 300.5, truncated to 300.
    for (const auto& c : cases) {
        const ScreenLayout layout = ComputeScreenLayout(c.width, c.height, true);
        EXPECT_TRUE(layout.twoScreens);
        EXPECT_EQ(layout.upper, c.upper) << c.what;
        EXPECT_EQ(layout.lowerViewport, c.lowerViewport) << c.what;
        EXPECT_EQ(layout.lowerScissor, c.lowerScissor) << c.what;
    }
}

TEST(ScreenLayoutTest, OneScreenShowsTheUpperScreenAlone) {
    const struct {
        const char* what;
        float width, height;
        PixelRect upper;
    } cases[] = {
        {"exact", 800, 480, {0, 0, 800, 480}},
        {"wide", 1000, 480, {100, 0, 800, 480}},
        {"tall", 800, 1000, {0, 260, 800, 480}},
    };
    for (const auto& c : cases) {
        const ScreenLayout layout = ComputeScreenLayout(c.width, c.height, false);
        EXPECT_FALSE(layout.twoScreens);
        EXPECT_EQ(layout.upper, c.upper) << c.what;
        // With one screen the lower rectangle keeps its default value.
        EXPECT_EQ(layout.lowerScissor, PixelRect{}) << c.what;
    }
}

}  // namespace
