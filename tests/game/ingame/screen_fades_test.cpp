/*
 * Steps the in-game fades, wipes, pulses and play clock one pass at a time and checks how long
 * they take and where they stop. Each test owns its object and moves it only through its step
 * calls, with PassesUntil counting the passes to an end value. End values are compared exactly,
 * while several pass counts allow one pass either way for float rounding.
 */
#include "game/ingame/screen_fades.h"

#include <gtest/gtest.h>

namespace {

// Passes until `done` holds, at most `limit`; -1 when it never did.
template <typename Step, typename Done>
int PassesUntil(Step step, Done done, int limit = 1000) {
    // The step runs before the check, so the smallest result is 1 even if the condition held
    // beforehand. The limit turns a value that never arrives into a failed comparison instead of
    // an endless loop.
    for (int pass = 1; pass <= limit; ++pass) {
        step();
        if (done()) {
            return pass;
        }
    }
    return -1;
}

TEST(StepTowardTest, ReachesBothEndsExactlyInWholeSteps) {
    struct Case {
        float step;
        int passes;
    };
    // The passes are 1 / step. Adding 0.01f a hundred times does not land exactly on 1, so
    // StepToward must absorb the rounding error without needing an extra pass.
    for (const Case c : {Case{0.2f, 5}, Case{0.1f, 10}, Case{0.05f, 20}, Case{0.02f, 50},
                         Case{0.01f, 100}, Case{0.025f, 40}}) {
        float value = 0.0f;
        EXPECT_EQ(PassesUntil([&] { value = StepToward(value, 1.0f, c.step); },
                              [&] { return value == 1.0f; }),
                  c.passes)
            << "up by " << c.step;
        EXPECT_EQ(PassesUntil([&] { value = StepToward(value, 0.0f, c.step); },
                              [&] { return value == 0.0f; }),
                  c.passes)
            << "down by " << c.step;
        // At the target it stays.
        EXPECT_EQ(StepToward(value, 0.0f, c.step), 0.0f);
    }
}

TEST(ScreenWipeTest, WipesOverTheirDurationAndInstantlyForZero) {
    struct Case {
        int32_t ms;
        int passes;
    };
    // 1000 ms in 30 passes is about 33 ms a pass. 20 ms is less than one pass and still takes one,
    // as do zero and negative durations.
    for (const Case c : {Case{1000, 30}, Case{500, 15}, Case{0, 1}, Case{-5, 1}, Case{20, 1}}) {
        ScreenWipe wipe;
        wipe.Reset();
        wipe.WipeIn(c.ms);
        // Wiping in runs the value down to 0 and wiping out runs it up to 1, hence the negative
        // speed, even for a zero duration.
        EXPECT_LT(wipe.Speed(), 0.0f);
        const int in = PassesUntil([&] { wipe.Step(false); }, [&] { return wipe.Value() == 0; });
        EXPECT_NEAR(in, c.passes, 1) << "in " << c.ms;
        EXPECT_EQ(wipe.Speed(), 0.0f) << "a finished wipe stops";
        EXPECT_EQ(wipe.Second(), 0.0f);

        wipe.WipeOut(c.ms);
        const int out = PassesUntil([&] { wipe.Step(false); }, [&] { return wipe.Value() == 1; });
        EXPECT_NEAR(out, c.passes, 1) << "out " << c.ms;
        EXPECT_EQ(wipe.Second(), 0.0f) << "going black leaves the second value";
    }
}

TEST(ScreenWipeTest, GameOverDarkensTheSecondValue) {
    ScreenWipe wipe;
    wipe.Reset();
    wipe.WipeIn(0);
    wipe.Step(false);
    ASSERT_EQ(wipe.Second(), 0.0f);
    // 20 passes from 0 to 1 is 0.05 a pass.
    EXPECT_EQ(PassesUntil([&] { wipe.Step(true); }, [&] { return wipe.Second() == 1.0f; }), 20);
    EXPECT_EQ(wipe.Value(), 0.0f);
}

TEST(AlertPulseTest, WrapsWhileAlertedAndFinishesItsTurnAfterwards) {
    AlertPulse pulse;
    for (int i = 0; i < 60; ++i) {
        pulse.Step(true);
    }
    EXPECT_EQ(pulse.Counter(), 60);
    // 60 passes of 0.02 make 1.2, which wraps to 0.2.
    EXPECT_NEAR(pulse.Phase(), 0.2f, 1e-4f) << "wrapped once";
    pulse.Step(false);
    EXPECT_EQ(pulse.Counter(), 0);
    EXPECT_NEAR(pulse.Phase(), 0.22f, 1e-4f) << "a running phase goes on";
    const int rest = PassesUntil([&] { pulse.Step(false); }, [&] { return pulse.Phase() == 0; });
    // The remaining 0.78 at 0.02 a pass takes 39 passes.
    EXPECT_NEAR(rest, 39, 1);
    pulse.Step(false);
    EXPECT_EQ(pulse.Phase(), 0.0f) << "and rests at 0";
}

TEST(SmokeLayerTest, EasesInSlowlyAndOutFast) {
    SmokeLayer smoke;
    EXPECT_NEAR(PassesUntil([&] { smoke.Step(true); }, [&] { return smoke.Amount() == 1; }), 100,
                1);
    EXPECT_GT(smoke.Scroll(), 0.0f);
    EXPECT_NEAR(PassesUntil([&] { smoke.Step(false); }, [&] { return smoke.Amount() == 0; }), 20,
                1);
    EXPECT_EQ(smoke.Scroll(), 0.0f) << "a hidden layer starts its scroll over";
    smoke.FollowCamera(10.0f);
    EXPECT_FLOAT_EQ(smoke.Parallax(), -0.3f);
}

TEST(PlayClockTest, CountsThirtyThreeMsAFrameUpToItsCap) {
    PlayClock clock;
    clock.Step(false);
    clock.Step(true);
    clock.Step(false);
    // Three steps but only 2 x 33 ms: the pass stepped with true does not count.
    EXPECT_EQ(clock.Ms(), 66u);
    clock.Set(PlayClock::kMaxMs - 40);
    clock.Step(false);
    // 40 ms below the cap, one step leaves 7 ms; the next would overshoot by 26 ms and is cut to
    // the cap.
    EXPECT_EQ(clock.Ms(), PlayClock::kMaxMs - 7);
    clock.Step(false);
    EXPECT_EQ(clock.Ms(), PlayClock::kMaxMs);
    clock.Step(false);
    EXPECT_EQ(clock.Ms(), 359999000u);
    clock.Set(0xFFFFFFFFu);
    EXPECT_EQ(clock.Ms(), PlayClock::kMaxMs);
}

}  // namespace
