/*
 * Checks that a 2D transform rebuilds its local matrix only when marked dirty, applies its parent
 * on every update, and turns any float angle into a valid rotation. The tests set fields on a
 * reset transform, raise the dirty bit, call Update and read the matrices. Elements 0, 1, 4 and 5
 * hold rotation and scale, 12 and 13 the translation.
 */
#include "render/transform_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/trig.h"

namespace {

class Transform2DTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tables are filled before any Update, which takes its sine and cosine from them.
        InitializeTrigTables();
        t.Reset();
    }
    Transform2DEasy t;
};

TEST_F(Transform2DTest, UpdateWithoutDirtyBitKeepsIdentity) {
    // The position changes without the dirty bit, so Update must ignore it.
    t.position[0] = 5;
    t.Update();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(t.local.m[i], Matrix44::GetIdentity().m[i]);
        EXPECT_EQ(t.world.m[i], Matrix44::GetIdentity().m[i]);
    }
}

TEST_F(Transform2DTest, RotationAndScale) {
    t.rotation = 90;
    t.position[0] = 10;
    t.flags |= Transform2DEasy::kLocalDirty;
    t.Update();
    EXPECT_EQ(t.flags & Transform2DEasy::kLocalDirty, 0u);
    // (1, 0) goes to (0, -1) before the translation.
    EXPECT_NEAR(t.world.m[0], 0, 1e-6);
    EXPECT_NEAR(t.world.m[1], -1, 1e-6);
    EXPECT_FLOAT_EQ(t.world.m[12], 10);

    t.Reset();
    t.scale[0] = 2;
    t.scale[1] = 3;
    t.flags |= Transform2DEasy::kLocalDirty;
    t.Update();
    EXPECT_FLOAT_EQ(t.local.m[0], 2);
    EXPECT_FLOAT_EQ(t.local.m[5], 3);
    EXPECT_FLOAT_EQ(t.local.m[1], 0);
    EXPECT_FLOAT_EQ(t.local.m[4], 0);
}

TEST_F(Transform2DTest, WorldFollowsTheParentEveryUpdate) {
    Matrix44 parent;
    parent.SetIdentity();
    parent.m[12] = 3;
    t.parent = &parent;
    t.position[1] = 2;
    t.flags |= Transform2DEasy::kLocalDirty;
    t.Update();
    EXPECT_FLOAT_EQ(t.world.m[12], 3);
    EXPECT_FLOAT_EQ(t.world.m[13], 2);
    // The first Update cleared the dirty bit, so the new 7 can reach the world matrix only if the
    // parent is applied again regardless of it.
    parent.m[12] = 7;
    t.Update();  // local unchanged, parent moved
    EXPECT_FLOAT_EQ(t.world.m[12], 7);
}

struct AngleCase {
    const char* name;
    float degrees;
    float cosine, sine;  // expected c and s of the table
};

// Angles a drawable may be handed by its owner, including ones no cast to int survives.
TEST_F(Transform2DTest, AnyAngleGivesAFiniteRotation) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const AngleCase cases[] = {
        {"a turn and a quarter", 450, 0, 1},
        {"negative quarter", -90, 0, -1},
        {"NaN counts as no rotation", nan, 1, 0},
        {"infinity counts as no rotation", inf, 1, 0},
        {"minus infinity counts as no rotation", -inf, 1, 0},
    };
    for (const AngleCase& c : cases) {
        SCOPED_TRACE(c.name);
        t.Reset();
        t.rotation = c.degrees;
        t.flags |= Transform2DEasy::kLocalDirty;
        t.Update();
        // For 450 degrees, one turn drops out and 90 remain, giving 0 here, 1 in element 4 and -1
        // in element 1.
        EXPECT_NEAR(t.local.m[0], c.cosine, 1e-6);
        EXPECT_NEAR(t.local.m[4], c.sine, 1e-6);
        EXPECT_NEAR(t.local.m[1], -c.sine, 1e-6);
    }
    // Far beyond the int range: whichever angle it is, the rotation stays a rotation.
    for (float huge : {3.0e9f, -7.5e20f, 1.0e38f}) {
        SCOPED_TRACE(huge);
        t.Reset();
        t.rotation = huge;
        t.flags |= Transform2DEasy::kLocalDirty;
        t.Update();
        // The exact angle is left open, but cosine and sine must come from the same one; a NaN
        // would fail the comparison too.
        const float c = t.local.m[0], s = t.local.m[4];
        EXPECT_NEAR(c * c + s * s, 1.0f, 1e-4f);
    }
}

}  // namespace
