/*
 * Checks the table sine and cosine, whose angles are in sixteenths of a degree: 1440 steps are 90
 * degrees and 5760 a full turn. It also checks the conversions from radians and degrees into those
 * steps. The fixture builds the table before each of its tests and frees it afterwards; the last
 * test stands outside the fixture because it must begin with no table.
 */
#include "runtime/trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class TrigTest : public ::testing::Test {
protected:
    void SetUp() override { InitializeTrigTables(); }
    void TearDown() override { FinalizeTrigTables(); }
};

TEST_F(TrigTest, KnownAnglesFoldIntoTheQuarterTable) {
    struct Case {
        int32_t steps;
        float value;  // the sign of a zero counts too
    };
    // 5761 wraps to step 1 and -1 to step 5759. Equality treats 0.0 and -0.0 as the same, so the
    // sign bit is compared separately: 5760 gives minus zero, -5760 plus zero.
    for (Case c : {Case{0, 0.0f}, Case{1440, 1.0f}, Case{2880, 0.0f}, Case{4320, -1.0f},
                   Case{5760, -0.0f}, Case{-1440, -1.0f}, Case{7200, 1.0f}, Case{-5760, 0.0f},
                   Case{11520, -0.0f}, Case{5761, TableSin(1)}, Case{-1, TableSin(5759)}}) {
        const float got = TableSin(c.steps);
        EXPECT_EQ(got, c.value) << c.steps;
        EXPECT_EQ(std::signbit(got), std::signbit(c.value)) << c.steps;
    }
    EXPECT_EQ(TableSin(1440), 1.0f) << "exactly one at 90 degrees";
}

TEST_F(TrigTest, TableMatchesTheSineAndCosineIsAQuarterOn) {
    // Covers more than one turn backwards and two forwards, so wrapping is tested along with the
    // values.
    for (int32_t a = -6000; a <= 12000; a += 7) {
        const double radians = a / 16.0 * 3.14159265358979 / 180.0;
        EXPECT_NEAR(TableSin(a), std::sin(radians), 2e-6) << a;
        EXPECT_NEAR(TableCos(a), std::cos(radians), 2e-6) << a;
    }
    EXPECT_EQ(TableCos(0), 1.0f);
}

TEST_F(TrigTest, ExtremeStepsAreDefined) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // The cosine is the sine 1440 steps on, and kMax - 1439 is the smallest angle for which that
    // sum no longer fits an int32_t.
    for (int32_t a : {kMax, kMin, kMax - 1439}) {
        EXPECT_LE(std::fabs(TableSin(a)), 1.0f);
        EXPECT_LE(std::fabs(TableCos(a)), 1.0f);
    }
}

TEST_F(TrigTest, RadiansBecomeStepsCutTowardZero) {
    struct Case {
        float radians;
        int32_t steps;
    };
    // 0.01 radians is about 9.17 steps, so 9; the negative angle gives -9, where rounding down
    // would give -10.
    for (Case c : {Case{0.0f, 0}, Case{1.5707964f, 1440}, Case{-1.5707964f, -1440}, Case{0.01f, 9},
                   Case{-0.01f, -9}}) {
        EXPECT_EQ(RadiansToTableSteps(c.radians), c.steps) << c.radians;
    }
    // Nothing undefined for angles that do not fit an integer, NaN or infinities.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(RadiansToTableSteps(nan), 0);
    EXPECT_EQ(RadiansToTableSteps(inf), 0);
    EXPECT_EQ(RadiansToTableSteps(-inf), 0);
    // Far too large for an integer as steps, so the result has to be brought within one turn.
    for (float huge : {1e9f, -1e9f, 3.0e38f, -3.0e38f}) {
        EXPECT_LT(std::abs(RadiansToTableSteps(huge)), kTrigStepsPerTurn) << huge;
        EXPECT_LT(std::abs(DegreesToTableSteps(huge)), kTrigStepsPerTurn) << huge;
    }
    EXPECT_EQ(DegreesToTableSteps(nan), 0);
    EXPECT_EQ(DegreesToTableSteps(90.0f), 1440);
    EXPECT_EQ(DegreesToTableSteps(-0.07f), -1);
}

TEST(TrigTables, BuildOnceFreeAndRebuild) {
    EXPECT_FALSE(TrigTablesReady());
    EXPECT_EQ(TableSin(1440), 0.0f) << "reads zero before the table exists";
    InitializeTrigTables();
    // Repeated on purpose, like the free below: a second call must do no harm.
    InitializeTrigTables();
    EXPECT_TRUE(TrigTablesReady());
    FinalizeTrigTables();
    FinalizeTrigTables();
    EXPECT_FALSE(TrigTablesReady());
    InitializeTrigTables();
    EXPECT_EQ(TableSin(1440), 1.0f);
    FinalizeTrigTables();
}

}  // namespace
