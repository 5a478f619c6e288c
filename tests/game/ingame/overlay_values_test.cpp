/*
 * Checks the values the in-game overlay is drawn from, such as texts, bar heights, colours and
 * screen positions. Each test passes plain numbers to functions and compares what they return, so
 * the tests share no state and can run in any order. Many cases sit right beside the point where a
 * result changes.
 */
#include "game/ingame/overlay_values.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(OverlayValuesTest, PlayTimeShowsHoursAndMinutes) {
    struct Case {
        uint32_t ms;
        const char* text;
    };
    // Minutes are cut, not rounded: 59999 ms still reads 00:00. 3725000 ms is 1 h 2 min 5 s, so
    // the seconds drop out and 01:02 is left.
    for (const Case c : {Case{0, "00:00"}, Case{3725000, "01:02"}, Case{59999, "00:00"},
                         Case{60000, "00:01"}, Case{359999000, "99:59"}}) {
        EXPECT_EQ(PlayTimeText(c.ms), c.text) << c.ms;
    }
}

TEST(OverlayValuesTest, LoadingDotsCycleEverySixteenFrames) {
    const int32_t expected[16] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    for (int32_t frame = 0; frame < 48; ++frame) {
        EXPECT_EQ(LoadingDots(frame), expected[frame % 16]) << frame;
    }
}

TEST(OverlayValuesTest, LetterboxBarsEaseToSixteenUnits) {
    EXPECT_EQ(LetterboxBarHeight(0.0f), 0.0f);
    // Halfway in time the bar already has 14 of its 16 units, where a linear ramp would have 8.
    EXPECT_FLOAT_EQ(LetterboxBarHeight(0.5f), 14.0f);
    EXPECT_EQ(LetterboxBarHeight(1.0f), 16.0f);
}

TEST(OverlayValuesTest, LowBatteryBlinksOnlyWithTheLampOn) {
    using Segments = std::array<bool, 4>;
    struct Case {
        int32_t battery;
        bool lampOn;
        int32_t frame;
        Segments shown;
    };
    // 15001 lights four segments and 15000 three, so the limit itself belongs to the lower step.
    // At 4000 the last segment goes out at frame 4 and returns at frame 8, but with the lamp off
    // it stays lit at frame 4.
    const Case cases[] = {
        {20000, true, 4, {true, true, true, true}},   {15001, true, 4, {true, true, true, true}},
        {15000, true, 4, {true, true, true, false}},  {5001, true, 4, {true, true, false, false}},
        {4000, true, 0, {true, false, false, false}}, {4000, true, 4, {false, false, false, false}},
        {4000, true, 8, {true, false, false, false}}, {4000, false, 4, {true, false, false, false}},
        {0, false, 0, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BatterySegments(c.battery, c.lampOn, c.frame), c.shown)
            << c.battery << " lamp " << c.lampOn << " frame " << c.frame;
    }
}

TEST(OverlayValuesTest, HurtTintFadesOverTheCondition) {
    // 13 of 26 is half the duration, which leaves the red tint at half alpha.
    const ConditionView hurt{kConditionHurt, 13, 26};
    const PostEffectLook look = ComputePostEffectLook(0.0f, false, hurt);
    EXPECT_FLOAT_EQ(look.strength, 1.0f);
    EXPECT_EQ(look.tint, (Colour4{0.6f, 0.0f, 0.0f, 0.5f}));
    // At its end, and with no duration, the normal look comes back.
    for (const ConditionView ended :
         {ConditionView{kConditionHurt, 26, 26}, ConditionView{kConditionHurt, 0, 0}}) {
        const PostEffectLook normal = ComputePostEffectLook(0.0f, true, ended);
        EXPECT_EQ(normal.strength, 0.0f);
        EXPECT_EQ(normal.tint, (Colour4{1.0f, 1.0f, 1.0f, 1.0f}));
    }
}

TEST(OverlayValuesTest, AlertStrengthPeaksLateInThePulse) {
    EXPECT_EQ(ComputePostEffectLook(0.0f, false, {}).strength, 0.0f);
    // p^6 = 0.5 at p = 0.8909: cos(pi) = -1 gives the peak of 0.5.
    EXPECT_NEAR(ComputePostEffectLook(std::pow(0.5f, 1.0f / 6.0f), false, {}).strength, 0.5f,
                1e-5f);
    // 0.5^6 is only 0.0156, so the cosine has hardly turned and the strength is still close to 0.
    EXPECT_LT(ComputePostEffectLook(0.5f, false, {}).strength, 0.01f);
    EXPECT_EQ(ComputePostEffectLook(0.0f, false, {}).tint.a, 0.0f);
}

TEST(OverlayValuesTest, GaugePulseAndConditionFrame) {
    EXPECT_EQ(ExhaustedGaugeColour(0), (Colour4{1.0f, 0.6f, 0.0f, 1.0f}));
    // Exactly halfway from the orange of frame 0 to white: green 0.6 to 0.8, blue 0 to 0.5.
    EXPECT_EQ(ExhaustedGaugeColour(15), (Colour4{1.0f, 0.8f, 0.5f, 1.0f}));
    EXPECT_EQ(ConditionFrameIndex(0), 0);
    EXPECT_EQ(ConditionFrameIndex(19), 4);
    EXPECT_EQ(ConditionFrameIndex(20), 0);
}

TEST(OverlayValuesTest, BalloonBehindTheCameraHasNoPlace) {
    // A plain perspective: w is the distance in front of the camera (z).
    Matrix44 projection{};
    projection[0] = 1.0f;
    projection[5] = 1.0f;
    projection[10] = 1.0f;
    projection[11] = 1.0f;
    const auto centre = ProjectToUpperScreen(projection, {0.0f, 0.0f, 5.0f});
    ASSERT_TRUE(centre.has_value());
    EXPECT_EQ(*centre, (ScreenPoint{200.0f, 120.0f}));
    // x / w = -1 and y / w = 1, the left and top edges.
    const auto corner = ProjectToUpperScreen(projection, {-2.0f, 2.0f, 2.0f});
    ASSERT_TRUE(corner.has_value());
    EXPECT_EQ(*corner, (ScreenPoint{0.0f, 0.0f})) << "top left, y down";
    EXPECT_FALSE(ProjectToUpperScreen(projection, {1.0f, 1.0f, 0.0f}).has_value());
    // Dividing by w = -3 would give -0.33 for both axes, a point inside the screen, so a range
    // check alone could not reject it.
    EXPECT_FALSE(ProjectToUpperScreen(projection, {1.0f, 1.0f, -3.0f}).has_value());
}

}  // namespace
