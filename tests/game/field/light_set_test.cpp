/*
 * Checks how LightSet turns light settings into the numeric rows of its records. SetLight,
 * SetMotionLight and SetAmbient change colours and attenuation, UploadView then writes the
 * view-space positions and directions, and SetEnables switches groups of lights through a flag in
 * the same records. SetDefault comes first wherever the motion light is used, since the expected
 * values depend on the intensity left by the call before.
 */
#include "game/field/light_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Row numbers into LightRecord::v, which have to follow the record's own order. The fourth
// component of the attenuation row holds the on/off flag.
constexpr int kA = 0, kB = 1, kC = 2, kPosition = 3, kDirection = 4, kAttenuation = 5;

TEST(LightSetTest, FieldLightRangesGiveTheirAttenuationAndZeroIsClamped) {
    struct Case {
        float range;
        float linear;
    };
    // The linear term is 1 / (200 * range), so range 200 gives 1/40000. Zero and negative ranges
    // both give 0.5, the value a range of 0.01 would have, which avoids a division by zero.
    const Case cases[] = {{1, 1.0f / 200}, {200, 1.0f / 40000}, {0, 0.5f}, {-3, 0.5f}};
    for (const Case& c : cases) {
        LightSet lights;
        lights.SetLight(0, {1, 2, 3}, c.range, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f},
                        {0.7f, 0.8f, 0.9f});
        const LightRecord& r = lights.records[LightSet::kFirstFieldRecord];
        EXPECT_FLOAT_EQ(r.v[kAttenuation][0], c.linear) << c.range;
        EXPECT_EQ(r.v[kAttenuation][1], 0.00048828125f);
        EXPECT_EQ(r.v[kA][0], 0.4f);  // term A is colour 2, term B colour 1
        EXPECT_EQ(r.v[kB][0], 0.1f);
        EXPECT_EQ(r.v[kC][2], 0.9f);
        EXPECT_TRUE(lights.used[0]);
    }
    LightSet lights;
    lights.SetLight(6, {0, 0, 0}, 1, {}, {}, {});  // a seventh light has no record
    lights.SetLight(-1, {0, 0, 0}, 1, {}, {}, {});
    for (bool used : lights.used)
        EXPECT_FALSE(used);
}

TEST(LightSetTest, SetDefaultSwitchesTheMotionLightOffAndForgetsTheFieldLights) {
    LightSet lights;
    lights.SetLight(2, {1, 1, 1}, 10, {1, 1, 1}, {1, 1, 1}, {1, 1, 1});
    lights.SetDefault();
    EXPECT_FALSE(lights.used[2]);
    EXPECT_EQ(lights.specularPower, 6);
    EXPECT_EQ(lights.motionIntensity, 0.0f);
    const LightRecord& glow = lights.records[LightSet::kMotionGlow];
    const LightRecord& beam = lights.records[LightSet::kMotionBeam];
    EXPECT_FLOAT_EQ(glow.v[kAttenuation][0], 1.0f / 12000.0f);
    EXPECT_EQ(glow.v[kAttenuation][1], 1.0f / 1024.0f);
    EXPECT_EQ(glow.v[kB][0], 0.0f);
    EXPECT_EQ(beam.v[kA][0], 0.0f);
    EXPECT_EQ(beam.v[kB][1], 4.0f / 255.0f);
    EXPECT_EQ(beam.v[kB][2], 2.0f / 255.0f);
    EXPECT_FLOAT_EQ(beam.v[kAttenuation][0], 1.0f / 4000.0f);
    EXPECT_EQ(glow.v[kDirection][1], -1.0f);
}

TEST(LightSetTest, TheSameIntensityTwiceMovesOnlyPositionAndDirection) {
    LightSet lights;
    lights.SetDefault();
    lights.SetMotionLight({10, 20, 30}, {1, 0, 0}, 0.5f);
    // The offset uses the intensity before the call (0 after SetDefault).
    EXPECT_EQ(lights.motionPosition.x, 7.0f);
    EXPECT_EQ(lights.motionPosition.y, 14.0f);
    EXPECT_EQ(lights.records[LightSet::kMotionGlow].v[kB][0], 64.0f / 255.0f);
    EXPECT_EQ(lights.records[LightSet::kMotionBeam].v[kA][0], 6.0f / 255.0f);
    LightRecord before[LightSet::kRecordCount];
    std::memcpy(before, lights.records, sizeof before);
    lights.SetMotionLight({0, 0, 0}, {-1, 0, 0}, 0.5f);
    // Comparing whole records works because the new position and direction stay in motionPosition
    // and motionDirection until UploadView writes them into the rows.
    EXPECT_EQ(std::memcmp(before, lights.records, sizeof before), 0);
    EXPECT_EQ(lights.motionDirection.x, -1.0f);
    EXPECT_FLOAT_EQ(lights.motionPosition.x, 0.5f * 3.0f);
    EXPECT_FLOAT_EQ(lights.motionPosition.y, 0.5f * -6.0f);
}

TEST(LightSetTest, AmbientBytesScaleByIntensityAndWrapPerFieldFactor) {
    LightSet lights;
    lights.SetDefault();
    lights.SetMotionLight({0, 0, 0}, {1, 0, 0}, 1.0f);
    // The last colour is the factor for SetAmbient, which leaves unused lights alone, so the light
    // has to be set first.
    lights.SetLight(0, {0, 0, 0}, 1, {}, {}, {2.0f, 1.0f, 0.5f});
    lights.SetAmbient(255, 128, 0, 20);
    const float* beam = lights.records[LightSet::kMotionBeam].v[kC];
    // At full intensity the beam gets a quarter of each byte: 255 / 4 = 63.75 comes out as 64, and
    // 128 as 32.
    EXPECT_EQ(beam[0], 64.0f / 255.0f);
    EXPECT_EQ(beam[1], 32.0f / 255.0f);
    EXPECT_EQ(beam[2], 0.0f);
    EXPECT_EQ(lights.specularPower, 10);
    lights.SetAmbient(200, 200, 200, 3);
    const float* field = lights.records[LightSet::kFirstFieldRecord].v[kC];
    // The factors are still 2, 1 and 0.5 although the first SetAmbient already overwrote this row,
    // so they must be kept apart from it.
    EXPECT_EQ(field[0], 144.0f / 255.0f);  // 400 mod 256
    EXPECT_EQ(field[1], 200.0f / 255.0f);
    EXPECT_EQ(field[2], 100.0f / 255.0f);
    EXPECT_EQ(lights.specularPower, 3);
    // Unused field lights keep their term.
    EXPECT_EQ(lights.records[LightSet::kFirstFieldRecord + 1].v[kC][0], 0.0f);
}

TEST(LightSetTest, UploadViewMovesPositionsIntoViewSpaceAndSetsTheEnables) {
    LightSet lights;
    lights.SetDefault();
    // Direction x is 0 so that the motion offset leaves x alone, and the glow lands at 1 + 10 =
    // 11. Its y does get an offset and is not checked.
    lights.SetMotionLight({1, 1, 1}, {0, 0, 1}, 0.0f);
    lights.SetLight(0, {5, 0, 0}, 10, {}, {}, {});
    Matrix44 view;
    view.SetIdentity();
    // Elements 12 to 14 hold the translation; the rotation stays identity, so each expected
    // position is a plain sum.
    view.m[12] = 10;
    view.m[13] = 20;
    view.m[14] = 30;
    lights.UploadView(view);
    EXPECT_EQ(lights.records[LightSet::kMotionGlow].v[kPosition][0], 11.0f);
    EXPECT_EQ(lights.records[LightSet::kMotionBeam].v[kPosition][2], 31.0f);
    EXPECT_EQ(lights.records[LightSet::kMotionBeam].v[kDirection][2], 1.0f);  // no translation
    EXPECT_EQ(lights.records[LightSet::kFirstFieldRecord].v[kPosition][0], 15.0f);
    EXPECT_EQ(lights.records[LightSet::kFirstFieldRecord].v[kAttenuation][3], 1.0f);
    EXPECT_EQ(lights.records[LightSet::kFirstFieldRecord + 1].v[kAttenuation][3], 0.0f);
    // The first argument controls the glow; the second controls the field lights and, as this call
    // shows, the beam.
    lights.SetEnables(false, true);
    EXPECT_EQ(lights.records[LightSet::kMotionGlow].v[kAttenuation][3], 0.0f);
    EXPECT_EQ(lights.records[LightSet::kMotionBeam].v[kAttenuation][3], 1.0f);
    EXPECT_EQ(lights.records[LightSet::kFirstFieldRecord].v[kAttenuation][3], 1.0f);
    lights.SetEnables(true, false);
    EXPECT_EQ(lights.records[LightSet::kMotionGlow].v[kAttenuation][3], 1.0f);
    EXPECT_EQ(lights.records[LightSet::kFirstFieldRecord].v[kAttenuation][3], 0.0f);
}

}  // namespace
