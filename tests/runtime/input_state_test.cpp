/*
 * Feeds hand-made input frames to the keyboard, pad and touch states and checks the edges,
 * repeats, taps and axes derived from them. The keyboard and pad are configured, reset and given
 * one empty update before the frames that count, because the first update after a reset reports no
 * new presses. From then on one update is one frame, and results depend on the frames before it.
 * The earlier tests own their state; the last group works on shared globals and an installed input
 * configuration, so its fixture restores both around each test.
 */
#include "runtime/input_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint8_t kKeyEscape = 0x01;
constexpr uint8_t kKeyZ = 0x2C;
constexpr uint8_t kKeyUp = 0xC8;
constexpr uint8_t kKeyLeft = 0xCB;
constexpr uint8_t kKeyRight = 0xCD;
constexpr uint8_t kKeyDown = 0xD0;

// A keyboard with the start-up timings, reset and past its first update.
KeyboardState StartedKeyboard() {
    KeyboardState keyboard;
    keyboard.repeatDelay = 16.0f;
    keyboard.repeatInterval = 8.0f;
    keyboard.Reset();
    // This empty update uses up the first frame after the reset, in which a key that is down
    // counts as held but not as pressed. Without it the first frame of a test would give no press.
    keyboard.Update(KeyboardState::Table{});
    return keyboard;
}

KeyboardState::Table With(uint8_t key) {
    KeyboardState::Table raw{};
    // Bit 7 marks a key as down; the other seven bits are ignored.
    raw[key] = 0x80;
    return raw;
}

TEST(KeyboardState, ConstructionDefaults) {
    const KeyboardState keyboard;
    EXPECT_EQ(keyboard.repeatDelay, 25.0f);
    EXPECT_EQ(keyboard.repeatInterval, 6.0f);
    EXPECT_EQ(keyboard.timeStep, 1.0f);
    EXPECT_EQ(keyboard.resetFlag, 1);
    EXPECT_EQ(keyboard.repeatCountdown[0], 25.0f);
    EXPECT_EQ(keyboard.fastRepeatCountdown[255], 25.0f);
    EXPECT_EQ(keyboard.held[7], 0);
}

TEST(KeyboardState, HeldKeyRepeatsAndFastRepeatsOnTheSetFrames) {
    KeyboardState keyboard = StartedKeyboard();
    std::vector<int> pressed, repeat, fast;
    for (int frame = 1; frame <= 40; ++frame) {
        keyboard.Update(With(kKeyZ));
        EXPECT_TRUE(keyboard.IsHeld(kKeyZ));
        if (keyboard.IsPressed(kKeyZ))
            pressed.push_back(frame);
        if (keyboard.IsRepeat(kKeyZ))
            repeat.push_back(frame);
        if (keyboard.IsFastRepeat(kKeyZ))
            fast.push_back(frame);
    }
    EXPECT_EQ(pressed, std::vector<int>({1}));
    // The press itself counts as a repeat and as the first of the 16 delay steps, so the next
    // repeat comes on frame 16, not 17. From there the interval of 8 gives 24, 32 and 40.
    EXPECT_EQ(repeat, std::vector<int>({1, 16, 24, 32, 40}));
    std::vector<int> expectedFast = {1};
    // Fast repeat waits for the same delay but then fires in each frame, from 16 to 40 without a
    // gap.
    for (int frame = 16; frame <= 40; ++frame)
        expectedFast.push_back(frame);
    EXPECT_EQ(fast, expectedFast);

    keyboard.Update(KeyboardState::Table{});
    EXPECT_TRUE(keyboard.IsReleased(kKeyZ));
    EXPECT_FALSE(keyboard.IsHeld(kKeyZ));
    // Letting go refills the countdown, so the next press waits the full delay again instead of
    // using up what was left.
    EXPECT_EQ(keyboard.repeatCountdown[kKeyZ], 16.0f);
}

TEST(KeyboardState, KeyHeldAcrossResetIsNotNewlyPressed) {
    KeyboardState keyboard = StartedKeyboard();
    keyboard.Update(With(kKeyZ));
    keyboard.Reset();
    // The key is already down in the first update after the reset, so it is taken over as held and
    // does not register as a second press.
    keyboard.Update(With(kKeyZ));
    EXPECT_TRUE(keyboard.IsHeld(kKeyZ));
    EXPECT_FALSE(keyboard.IsPressed(kKeyZ));
    EXPECT_FALSE(keyboard.IsRepeat(kKeyZ));
}

TEST(KeyboardState, OnlyBitSevenCounts) {
    KeyboardState keyboard = StartedKeyboard();
    KeyboardState::Table raw{};
    // 0x7F sets all bits except bit 7, so a check for a non-zero byte would wrongly see the key as
    // down.
    raw[kKeyZ] = 0x7F;
    keyboard.Update(raw);
    EXPECT_FALSE(keyboard.IsHeld(kKeyZ));
    EXPECT_FALSE(keyboard.IsPressed(kKeyZ));
}

PadState StartedPad() {
    PadState pad;
    pad.repeatDelay = 16.0f;
    pad.repeatInterval = 8.0f;
    pad.deadZone = 512;
    pad.Reset();
    pad.UpdateButtons(0);
    return pad;
}

TEST(PadState, ConstructionDefaults) {
    const PadState pad;
    EXPECT_EQ(pad.repeatDelay, 25.0f);
    EXPECT_EQ(pad.repeatInterval, 6.0f);
    EXPECT_EQ(pad.deadZone, 256);
    EXPECT_EQ(pad.resetFlag, 1);
    EXPECT_EQ(pad.timeStep, 1.0f);
    EXPECT_EQ(pad.repeatCountdown[31], 25.0f);
    EXPECT_EQ(pad.fastRepeatCountdown[0], 25.0f);
}

// The threshold is inclusive in both directions: 512 is kept unscaled and sets its stick bit, 511
// becomes 0 and sets none. Negative Y is up and positive Y is down.
TEST(PadState, DeadZoneKeepsPlusMinus512AndSetsStickBits) {
    struct Case {
        PadSnapshot snapshot;
        uint32_t bits;
        int32_t kept;
    };
    const Case cases[] = {
        {{0, 512, 0, 0, 0}, kPadLeftStickRight, 512},
        {{0, 511, 0, 0, 0}, 0, 0},
        {{0, -512, 0, 0, 0}, kPadLeftStickLeft, -512},
        {{0, -511, 0, 0, 0}, 0, 0},
        {{0, 0, -512, 0, 0}, kPadLeftStickUp, -512},
        {{0, 0, 1000, 0, 0}, kPadLeftStickDown, 1000},
        {{0, 0, 0, 600, 0}, kPadRightStickRight, 600},
        {{0, 0, 0, -1024, 0}, kPadRightStickLeft, -1024},
        {{0, 0, 0, 0, -700}, kPadRightStickUp, -700},
        {{0, 0, 0, 0, 1023}, kPadRightStickDown, 1023},
        {{0, 0, 0, 0, 245}, 0, 0},
    };
    for (const Case& c : cases) {
        PadState pad = StartedPad();
        pad.ReadDevice(c.snapshot);
        EXPECT_EQ(pad.combined, c.bits);
        const int32_t values[] = {pad.leftX, pad.leftY, pad.rightX, pad.rightY};
        // Each row moves a single axis, so the one non-zero value is what the dead zone let
        // through; 0 means that all four axes were cut.
        int32_t nonZero = 0;
        for (int32_t v : values) {
            if (v != 0)
                nonZero = v;
        }
        EXPECT_EQ(nonZero, c.kept);
    }
}

TEST(PadState, UpdateTracksEdgesAndPublishesTheLeftStick) {
    PadState pad = StartedPad();
    // ReadDevice gathers the buttons and stick bits and Update then works out the edges, so the
    // order matters. 750 and -1000 both pass the dead zone and are published divided by 1000, as
    // 0.75 and -1.0.
    pad.ReadDevice(PadSnapshot{kPadA | kPadStart, 750, -1000, 0, 0});
    pad.Update();
    EXPECT_TRUE(pad.IsPressed(kPadA));
    EXPECT_TRUE(pad.IsPressed(kPadLeftStickUp));
    EXPECT_FLOAT_EQ(pad.publishedLeftX, 0.75f);
    EXPECT_FLOAT_EQ(pad.publishedLeftY, -1.0f);

    pad.ReadDevice(PadSnapshot{kPadStart, 0, 0, 0, 0});
    pad.Update();
    EXPECT_TRUE(pad.IsReleased(kPadA));
    EXPECT_TRUE(pad.IsReleased(kPadLeftStickRight | kPadLeftStickUp));
    EXPECT_TRUE(pad.IsHeld(kPadStart));
    EXPECT_FALSE(pad.IsPressed(kPadStart));
    EXPECT_EQ(pad.publishedLeftX, 0.0f);
}

TEST(PadState, BitHeldAcrossResetIsNotNewlyPressed) {
    PadState pad = StartedPad();
    pad.UpdateButtons(kPadA);
    pad.Reset();
    pad.UpdateButtons(kPadA);
    EXPECT_TRUE(pad.IsHeld(kPadA));
    EXPECT_FALSE(pad.IsPressed(kPadA));
    // The reset hides the press but not the held state, so letting go is still reported as a
    // release.
    pad.UpdateButtons(0);
    EXPECT_TRUE(pad.IsReleased(kPadA));
}

TEST(PadState, BitRepeatsLikeAKey) {
    PadState pad = StartedPad();
    std::vector<int> repeat;
    for (int frame = 1; frame <= 40; ++frame) {
        pad.UpdateButtons(kPadDown);
        if (pad.IsRepeat(kPadDown))
            repeat.push_back(frame);
    }
    EXPECT_EQ(repeat, std::vector<int>({1, 16, 24, 32, 40}));
}

// Drives one pointer the way the mouse poll and the frame tick do.
class TouchDriver {
public:
    TouchDriver() {
        TouchInput input;
        // The values are repeat delay, repeat interval, long-press time, tap limit, double-tap
        // window and double-tap distance. The long-press time of 45 differs from the default of
        // 60, so the long-press test also shows that these settings arrive.
        input.Reset(TouchSettings{16.0f, 8.0f, 45.0f, 30.0f, 20.0f, 8.0f});
        touch = input.pointers[0];
    }

    // A touch at (x, y) lasting `frames` frames, then the release frame.
    void Touch(float x, float y, int frames) {
        // The release frame comes on top, so a touch of n frames takes n + 1 updates.
        for (int f = 0; f < frames; ++f) {
            Frame(f == 0 ? TouchEvent::kPress : TouchEvent::kHold, x, y);
        }
        Frame(TouchEvent::kRelease, x, y);
    }
    void Frame(int32_t type, float x, float y) {
        TouchEvent event;
        event.id = 0;
        event.type = type;
        event.x = x;
        event.y = y;
        touch.Update(event);
    }
    void Idle(int frames) {
        for (int f = 0; f < frames; ++f)
            touch.Update(TouchEvent());
    }

    TouchState touch;
};

TEST(TouchState, ConstructionDefaults) {
    const TouchInput input;
    for (const TouchState& pointer : input.pointers) {
        EXPECT_EQ(pointer.settings.repeatDelay, 16.0f);
        EXPECT_EQ(pointer.settings.repeatInterval, 8.0f);
        EXPECT_EQ(pointer.settings.longPressTime, 60.0f);
        EXPECT_EQ(pointer.settings.tapTimeLimit, 30.0f);
        EXPECT_EQ(pointer.settings.doubleTapWindow, 20.0f);
        EXPECT_EQ(pointer.settings.doubleTapDistance, 8.0f);
        EXPECT_EQ(pointer.lastEvent.id, -1);
        EXPECT_FALSE(pointer.state.touching);
    }
}

TEST(TouchState, TapNeedsFewerThan30Frames) {
    struct Case {
        int frames;
        bool tap;
    };
    for (const Case c : {Case{1, true}, Case{29, true}, Case{30, false}, Case{31, false}}) {
        TouchDriver driver;
        driver.Touch(100.0f, 50.0f, c.frames);
        EXPECT_TRUE(driver.touch.state.released);
        EXPECT_EQ(driver.touch.state.tap, c.tap) << c.frames;
        // The tap flag lives for the release frame alone; one idle frame clears it.
        driver.Idle(1);
        EXPECT_FALSE(driver.touch.state.tap);
    }
}

// The frame tick sets the time step only after the touch update, so a record fresh from the
// reset must already count its first frame.
TEST(TouchState, TouchInTheFirstFrameAfterResetCounts) {
    TouchDriver driver;
    driver.Touch(50.0f, 50.0f, 1);
    EXPECT_TRUE(driver.touch.state.tap);
}

TEST(TouchState, PressMoveAndReleaseTrackPositions) {
    TouchDriver driver;
    TouchState& t = driver.touch;
    driver.Frame(TouchEvent::kPress, 10.0f, 20.0f);
    EXPECT_TRUE(t.state.began);
    EXPECT_TRUE(t.state.touching);
    EXPECT_EQ(t.state.dx, 0.0f);
    EXPECT_EQ(t.state.pressX, 10.0f);
    EXPECT_FALSE(t.state.still);
    driver.Frame(TouchEvent::kMove, 4.0f, 25.0f);
    EXPECT_FALSE(t.state.began);
    EXPECT_FALSE(t.state.still);
    EXPECT_EQ(t.state.dx, -6.0f);
    EXPECT_EQ(t.state.dy, 5.0f);
    driver.Frame(TouchEvent::kRelease, 4.0f, 25.0f);
    EXPECT_TRUE(t.state.released);
    EXPECT_FALSE(t.state.touching);
    EXPECT_TRUE(t.state.wasTouching);
    EXPECT_EQ(t.state.releaseX, 4.0f);
    EXPECT_EQ(t.state.releaseY, 25.0f);
}

TEST(TouchState, LongPressFromThe45thTouchingFrame) {
    TouchDriver driver;
    std::vector<int> longPress;
    for (int frame = 1; frame <= 50; ++frame) {
        driver.Frame(frame == 1 ? TouchEvent::kPress : TouchEvent::kHold, 5.0f, 5.0f);
        if (driver.touch.state.longPress)
            longPress.push_back(frame);
    }
    ASSERT_FALSE(longPress.empty());
    EXPECT_EQ(longPress.front(), 45);
    // The flag is a state, not a one-frame event: it stays on from frame 45 to frame 50, which
    // makes 6 entries.
    EXPECT_EQ(longPress.size(), 6u);
    driver.Frame(TouchEvent::kRelease, 5.0f, 5.0f);
    EXPECT_FALSE(driver.touch.state.longPress);
    EXPECT_FALSE(driver.touch.state.tap);
}

TEST(TouchState, DoubleTapWithin8UnitsAnd20Frames) {
    struct Case {
        float secondX;
        int gap;  // idle frames between the first release and the second press
        bool doubleTap;
    };
    // The distance limit is inclusive: 108 is 8 away from 100 and pairs, 109 is 9 away and does
    // not. Gaps of 16 and 17 idle frames put the second release 18 and 19 frames after the first,
    // on either side of the window's edge.
    const Case cases[] = {
        {108.0f, 2, true},
        {109.0f, 2, false},
        // The window counts down in the frame of the second release too: that release must
        // come at most 18 frames after the first.
        {100.0f, 16, true},
        {100.0f, 17, false},
    };
    for (const Case& c : cases) {
        TouchDriver driver;
        driver.Touch(100.0f, 60.0f, 1);
        ASSERT_TRUE(driver.touch.state.tap);
        EXPECT_FALSE(driver.touch.IsDoubleTap());
        driver.Idle(c.gap);
        driver.Touch(c.secondX, 60.0f, 1);
        EXPECT_TRUE(driver.touch.state.tap);
        EXPECT_EQ(driver.touch.IsDoubleTap(), c.doubleTap) << c.secondX << " " << c.gap;
        driver.Idle(1);
        EXPECT_FALSE(driver.touch.IsDoubleTap());
    }
}

TEST(TouchState, MissedDoubleTapStartsANewWindow) {
    TouchDriver driver;
    driver.Touch(100.0f, 60.0f, 1);
    driver.Idle(2);
    driver.Touch(109.0f, 60.0f, 1);  // too far: a new first tap
    EXPECT_FALSE(driver.touch.IsDoubleTap());
    driver.Idle(10);
    // 112 is 3 away from the second tap but 12 from the first, so a pair here proves that the
    // missed tap became the new reference point.
    driver.Touch(112.0f, 60.0f, 1);
    EXPECT_TRUE(driver.touch.IsDoubleTap());
}

TEST(TouchState, FastRepeatIntervalShrinksToOneFrame) {
    TouchDriver driver;
    driver.Idle(1);  // untouched: the countdown waits at the repeat delay
    std::vector<int> fast;
    for (int frame = 1; frame <= 150; ++frame) {
        driver.Frame(frame == 1 ? TouchEvent::kPress : TouchEvent::kHold, 1.0f, 1.0f);
        if (driver.touch.state.fastRepeat)
            fast.push_back(frame);
    }
    // Delay 16, then gaps of 8, 7.5, 7, ... each countdown step of one frame.
    ASSERT_GE(fast.size(), 4u);
    // The countdown moves in whole frames, so the interval of 7.5 takes 8 steps, from 24 to 32,
    // and the interval of 7 ends on 39.
    EXPECT_EQ(fast[0], 16);
    EXPECT_EQ(fast[1], 24);
    EXPECT_EQ(fast[2], 32);
    EXPECT_EQ(fast[3], 39);
    EXPECT_EQ(fast.back() - fast[fast.size() - 2], 1);
}

class GlobalStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_keyboardState = KeyboardState();
        g_keyboardState.Reset();
        g_keyboardState.Update(KeyboardState::Table{});
        g_padState = PadState();
        // Must follow the assignment above, which brings back the default dead zone of 256.
        g_padState.deadZone = 512;
        g_padState.Reset();
        g_padState.UpdateButtons(0);
        SetInputConfig(nullptr);
    }
    // The configuration is held by pointer and a test may install an array from its own stack, so
    // it is taken out again before the next test.
    void TearDown() override { SetInputConfig(nullptr); }

    void Frame(std::initializer_list<uint8_t> keys, PadSnapshot pad = {}) {
        KeyboardState::Table raw{};
        for (uint8_t key : keys)
            raw[key] = 0x80;
        g_keyboardState.Update(raw);
        g_padState.ReadDevice(pad);
        g_padState.Update();
    }
};

TEST_F(GlobalStateTest, AxesPreferLeftOverRightAndKeysOverTheStick) {
    struct Case {
        std::initializer_list<uint8_t> keys;
        int32_t stickX, stickY;
        float horizontal, vertical;
    };
    // The rows run as consecutive frames on one state. Right stays down from row one to row two
    // and Down from row four to row five, so the axes must come from held keys, not new presses.
    // Where key and stick disagree, as right with -800, the key wins with a full 1.0.
    const Case cases[] = {
        {{kKeyLeft, kKeyRight}, 800, 0, -1.0f, 0.0f},
        {{kKeyRight}, -800, 0, 1.0f, 0.0f},
        {{}, -800, 600, -0.8f, 0.6f},
        {{kKeyUp, kKeyDown}, 0, 900, 0.0f, -1.0f},
        {{kKeyDown}, 0, -900, 0.0f, 1.0f},
        {{}, 300, -300, 0.0f, 0.0f},  // inside the dead zone
    };
    for (const Case& c : cases) {
        Frame(c.keys, PadSnapshot{0, c.stickX, c.stickY, 0, 0});
        EXPECT_FLOAT_EQ(GetHorizontalAxis(), c.horizontal);
        EXPECT_FLOAT_EQ(GetVerticalAxis(), c.vertical);
    }
}

TEST_F(GlobalStateTest, PauseFromStartOrEscapeByDefault) {
    Frame({}, PadSnapshot{kPadStart});
    EXPECT_TRUE(IsPausePressed());
    Frame({}, PadSnapshot{kPadStart});
    EXPECT_FALSE(IsPausePressed());  // held, not newly pressed
    Frame({kKeyEscape});
    EXPECT_TRUE(IsPausePressed());
    Frame({kKeyEscape});
    EXPECT_FALSE(IsPausePressed());
}

TEST_F(GlobalStateTest, PauseFollowsTheInputConfiguration) {
    int32_t config[kInputConfigEntries] = {};
    // Entry 8 holds a pad bit mask and entry 16 a key code. They replace Start and Escape rather
    // than adding to them.
    config[8] = static_cast<int32_t>(kPadBack);
    config[16] = kKeyZ;
    SetInputConfig(config);
    Frame({kKeyEscape}, PadSnapshot{kPadStart});
    EXPECT_FALSE(IsPausePressed());
    Frame({kKeyZ});
    EXPECT_TRUE(IsPausePressed());
    Frame({}, PadSnapshot{kPadBack});
    EXPECT_TRUE(IsPausePressed());

    // A key code from a damaged save file presses nothing.
    config[16] = 300;
    // The array is still installed, so these writes take effect without another SetInputConfig.
    // 300 lies outside the 256 key codes, and cut to eight bits it would be 44, which is kKeyZ, so
    // pressing Z below would expose such a truncation. A mask of 0 matches no button.
    config[8] = 0;
    // Lets go of Back, so that the Z press is the only change in the frame that is checked.
    Frame({});
    Frame({kKeyZ});
    EXPECT_FALSE(IsPausePressed());
}

}  // namespace
