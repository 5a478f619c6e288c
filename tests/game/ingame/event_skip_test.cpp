#include "game/ingame/event_skip.h"

#include <gtest/gtest.h>

namespace {

using Buttons = EventSkip::Buttons;
using Result = EventSkip::InputResult;

const Buttons kNone{};
const Buttons kPause{true, false, false, false};

// Frames of input until the skip starts when pause is held from `pressFrom` on; -1 if never.
int FrameStarted(EventSkip& skip, const Buttons& arm, int pressFrom, int limit = 20) {
    if (skip.Input(arm) != Result::kArmed) {
        return -1;
    }
    for (int frame = 1; frame <= limit; ++frame) {
        if (skip.Input(frame >= pressFrom ? kPause : kNone) == Result::kStarted) {
            return frame;
        }
    }
    return -1;
}

TEST(EventSkipTest, AnyOfFourButtonsArmsAndPauseStartsFiveFramesLater) {
    for (const Buttons arm :
         {Buttons{true, false, false, false}, Buttons{false, true, false, false},
          Buttons{false, false, true, false}, Buttons{false, false, false, true}}) {
        EventSkip skip;
        skip.SetAllowed(true);
        // Pause held throughout: it starts as soon as the arming has lasted five frames.
        EXPECT_EQ(FrameStarted(skip, arm, 1), 5);
        EXPECT_TRUE(skip.IsSkipping());
        EXPECT_FALSE(skip.IsActive()) << "not before the picture is black";
    }
    EventSkip late;
    late.SetAllowed(true);
    EXPECT_EQ(FrameStarted(late, kPause, 12), 12) << "armed, it waits for the press";
}

TEST(EventSkipTest, NothingHappensWhileNotAllowed) {
    EventSkip skip;
    EXPECT_EQ(skip.Input(kPause), Result::kNothing);
    EXPECT_FALSE(skip.IsArmed());
}

TEST(EventSkipTest, RunsTenPassesOnceBlackAndStopsWhenWithdrawn) {
    EventSkip skip;
    skip.SetAllowed(true);
    ASSERT_EQ(FrameStarted(skip, kPause, 1), 5);
    int frames = 0;
    while (!skip.StepFade()) {
        EXPECT_EQ(skip.PassesThisFrame(), 1);
        ++frames;
    }
    EXPECT_EQ(frames, 9) << "ten frames of fade";
    EXPECT_TRUE(skip.IsActive());
    EXPECT_EQ(skip.Fade(), 1.0f);
    EXPECT_EQ(skip.PassesThisFrame(), EventSkip::kSkipPasses);

    EXPECT_TRUE(skip.SetAllowed(false)) << "a running skip was stopped";
    EXPECT_FALSE(skip.IsSkipping());
    EXPECT_FALSE(skip.IsArmed());
    EXPECT_EQ(skip.ArmCounter(), 0);
    EXPECT_EQ(skip.PassesThisFrame(), 1);
    EXPECT_FALSE(skip.StepFade());
    EXPECT_FLOAT_EQ(skip.Fade(), 0.9f);
    EXPECT_FALSE(skip.SetAllowed(false)) << "nothing left to stop";
}

TEST(EventSkipTest, SpecialOperationWithdrawsTheSkip) {
    EventSkip skip;
    skip.SetAllowed(true);
    ASSERT_EQ(skip.Input(kPause), Result::kArmed);
    EXPECT_FALSE(skip.Withdraw());
    EXPECT_FALSE(skip.IsAllowed());
    EXPECT_FALSE(skip.IsArmed());
    EXPECT_EQ(skip.Input(kPause), Result::kNothing);
}

}  // namespace
