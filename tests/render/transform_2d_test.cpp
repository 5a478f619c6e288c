#include "render/transform_2d.h"

#include <gtest/gtest.h>

#include "runtime/trig.h"

namespace {

class Transform2DTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeTrigTables();
        t.Reset();
    }
    Transform2DEasy t;
};

TEST_F(Transform2DTest, UpdateWithoutDirtyBitKeepsIdentity) {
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
    parent.m[12] = 7;
    t.Update();  // local unchanged, parent moved
    EXPECT_FLOAT_EQ(t.world.m[12], 7);
}

}  // namespace
