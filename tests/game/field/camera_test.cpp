/*
 * Sets the camera's public fields by hand, runs Update or BuildMatrices, and compares the results
 * with numbers worked out in the tests. The shake tests pass the camera its own target and eye, so
 * that only the shake is left to act. Every test builds a fresh CameraManager, so no state passes
 * between tests.
 */
#include "game/field/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/random.h"

namespace {

TEST(CameraShake, ADecayingAlternatingShakeHalvesTowardsZeroWithAlternatingSigns) {
    CRandBase random;
    CameraManager camera(&random);
    camera.shakeFramesLeft = 10;
    camera.shakeDuration = 10;
    camera.shakeAmplitude = 2.0f;
    camera.shakeFlags = CameraManager::kShakeX | CameraManager::kShakeDecay;
    // The frames left are counted down first, so the first value is 2.0 * 9/10 = 1.8, negative
    // while an odd number is left. The eleventh entry is an Update after the shake has ended and
    // has to stay 0.
    const float expected[] = {-1.8f, 1.6f, -1.4f, 1.2f, -1.0f, 0.8f,
                              -0.6f, 0.4f, -0.2f, 0.0f, 0.0f};
    for (float x : expected) {
        camera.Update(camera.target, camera.eye);
        EXPECT_NEAR(camera.shakeOffsetX, x, 1e-6f);
        EXPECT_EQ(camera.shakeOffsetY, 0.0f);  // the y axis is not selected
    }
}

TEST(CameraShake, TheRandomShakeDrawsOneNumberPerAxisFromTheGivenGenerator) {
    CRandBase random, reference;
    random.Seed(77);
    reference.Seed(77);
    CameraManager camera(&random);
    camera.shakeFramesLeft = 3;
    camera.shakeDuration = 3;
    camera.shakeAmplitude = 1.5f;
    camera.shakeFlags = CameraManager::kShakeRandom;  // neither axis bit: both axes
    for (int frame = 0; frame < 3; ++frame) {
        camera.Update(camera.target, camera.eye);
        // The factor is 2^-24, which brings a 24-bit draw into 0..1 before it is centred and
        // scaled to -1.5..1.5. The reference has to draw x before y, or the two sequences no
        // longer match.
        const float x = (float(reference.GenRand() >> 8) * 5.9604645e-8f - 0.5f) * 1.5f * 2.0f;
        const float y = (float(reference.GenRand() >> 8) * 5.9604645e-8f - 0.5f) * 1.5f * 2.0f;
        EXPECT_EQ(camera.shakeOffsetX, x);
        EXPECT_EQ(camera.shakeOffsetY, y);
        EXPECT_LT(std::fabs(x), 1.5f);
    }
}

TEST(CameraUpdate, SnapJumpsEaseMovesATenthAndLeanFollowsTheEye) {
    CameraManager camera;
    camera.snap = true;
    camera.Update({5, 6, 7}, {5, 12, -60});
    EXPECT_EQ(camera.target.x, 5.0f);
    EXPECT_EQ(camera.eye.z, -60.0f);
    EXPECT_FALSE(camera.snap);
    EXPECT_EQ(camera.lean, 0.0f);  // a snap does not lean
    camera.Update({15, 6, 7}, {25, 12, -60});
    EXPECT_FLOAT_EQ(camera.target.x, 5 * 0.9f + 15 * 0.1f);
    // The snap left the eye at x 5 and the new eye asks for 25, so the lean is -20 * 0.005 = -0.1.
    EXPECT_FLOAT_EQ(camera.lean, (5.0f - 25.0f) * 0.005f);
    // A scripted return takes the lean back to exactly 0 without overshooting.
    camera.leanSpeed = camera.lean / 3.0f;
    // Three steps of a third use up the lean; the fourth shows that it stays at 0.
    for (int i = 0; i < 4; ++i)
        camera.Update(camera.target, camera.eye);
    EXPECT_EQ(camera.lean, 0.0f);
}

TEST(CameraMatrices, TheTargetProjectsToTheScreenCentre) {
    CameraManager camera;
    camera.target = {3, 4, 5};
    camera.eye = {3, 14, -15};
    camera.BuildMatrices();
    Vector3 screen{0, 0, 0};
    camera.WorldToScreen(camera.target, &screen);
    EXPECT_NEAR(screen.x, 200.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 120.0f, 1e-3f);
    EXPECT_GT(screen.z, 0.0f);
    EXPECT_LT(screen.z, 1.0f);
    camera.WorldToScreen(camera.target, nullptr);  // nothing written, no crash
    EXPECT_FLOAT_EQ(camera.projection.m[10], -1.0062894f);
    EXPECT_FLOAT_EQ(camera.projection.m[14], -5.0314465f);
    EXPECT_FLOAT_EQ(camera.projection.m[5] / camera.projection.m[0], 1.6666666f);
    // The inverse view rotation undoes the view's rotation.
    Matrix44 product;
    // Elements 12 to 14 are left out below because the view also holds a translation, which a pure
    // rotation does not undo.
    product.SetProduct(camera.inverseViewRotation, camera.view);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(product.m[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << i;
}

TEST(CameraSound, VolumeFallsLinearlyToATenthAt200AndPanFollowsTheOffset) {
    struct Case {
        float distance;
        float volume;
    };
    // Between 30 and 200 the volume is (200 - distance) / 170: 85 / 170 = 0.5 at 115, and 17 / 170
    // = 0.1 at 183, where the floor begins.
    const Case cases[] = {{0, 1}, {30, 1}, {115, 0.5f}, {183, 0.1f}, {200, 0.1f}, {200.5f, 0}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CameraManager::SoundVolumeAt(c.distance), c.volume) << c.distance;
    EXPECT_FLOAT_EQ(CameraManager::SoundPanFor(0, 25), -0.5f);  // to the right: negative
    EXPECT_FLOAT_EQ(CameraManager::SoundPanFor(0, -25), 0.5f);
    // An offset of 490 would go far past the range, so the pan is held at -1.
    EXPECT_FLOAT_EQ(CameraManager::SoundPanFor(10, 500), -1.0f);
    EXPECT_FLOAT_EQ(CameraManager::SoundPanFor(10, -500), 1.0f);
}

}  // namespace
