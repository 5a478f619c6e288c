/*
 * Checks the path from raw device snapshots to the pad, key and touch state the game reads. The
 * first tests call the pure mapping functions with tables of inputs; the fixture tests then run
 * whole frames over a headless back end, where a test changes the fake device, calls Frame and
 * looks at the result. InputDevices, g_keyboardState, g_touchInput and WindowHasFocus are global,
 * so each test has to start from reset values and put back what it changed. Initialize must come
 * before the polls, and Release before the back end is destroyed.
 */
#include "runtime/input_devices.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_input.h"
#include "runtime/application.h"
#include "runtime/input_state.h"

namespace {

using platform::ControllerSnapshot;
using platform::JoystickSnapshot;
using platform::headless::HeadlessInput;

TEST(PadMapping, ControllerButtonsAndTriggers) {
    struct Case {
        uint16_t buttons;
        uint8_t left, right;
        uint32_t bits;
    };
    // Each button is tried alone, so two swapped bits would show up. The last four rows fix the
    // trigger threshold: 30 is still up and 31 is down, for each trigger separately.
    const Case cases[] = {
        {platform::kControllerX, 0, 0, kPadX},
        {platform::kControllerA, 0, 0, kPadA},
        {platform::kControllerB, 0, 0, kPadB},
        {platform::kControllerY, 0, 0, kPadY},
        {platform::kControllerLeftShoulder, 0, 0, kPadLeftShoulder},
        {platform::kControllerRightShoulder, 0, 0, kPadRightShoulder},
        {platform::kControllerBack, 0, 0, kPadBack},
        {platform::kControllerStart, 0, 0, kPadStart},
        {platform::kControllerLeftThumb, 0, 0, kPadLeftThumb},
        {platform::kControllerRightThumb, 0, 0, kPadRightThumb},
        {platform::kControllerDpadRight, 0, 0, kPadRight},
        {platform::kControllerDpadLeft, 0, 0, kPadLeft},
        {platform::kControllerDpadUp, 0, 0, kPadUp},
        {platform::kControllerDpadDown, 0, 0, kPadDown},
        {0, 30, 30, 0},
        {0, 31, 0, kPadLeftTrigger},
        {0, 0, 31, kPadRightTrigger},
        {0, 255, 255, kPadLeftTrigger | kPadRightTrigger},
    };
    for (const Case& c : cases) {
        ControllerSnapshot controller;
        controller.buttons = c.buttons;
        controller.leftTrigger = c.left;
        controller.rightTrigger = c.right;
        EXPECT_EQ(PadButtonsFromController(controller), c.bits) << std::hex << c.buttons;
    }
}

TEST(PadMapping, ControllerSticksHaveDeadZonesAndPointDown) {
    struct Case {
        int16_t lx, ly, rx, ry;
        PadSnapshot expected;
    };
    // Values are divided by 32 with the fraction dropped, and y changes sign so that down is
    // positive: 7849 / 32 = 245.3 gives 245, and y = 100 gives -3. The dead zone is a square, not
    // a circle: (8688, 8688) is still zero although its length is above 12000. Once one axis
    // passes the limit, both axes of that stick are reported, even a small one. The full range is
    // uneven: -32768 gives 1024 in size, 32767 only 1023.
    const Case cases[] = {
        {7848, 0, 0, 0, {0, 0, 0, 0, 0}},
        {7849, 0, 0, 0, {0, 245, 0, 0, 0}},
        {7849, 100, 0, 0, {0, 245, -3, 0, 0}},  // y counts once x is out
        {-7848, 7848, 0, 0, {0, 0, 0, 0, 0}},
        {0, -7849, 0, 0, {0, 0, 245, 0, 0}},
        {-32768, 32767, 0, 0, {0, -1024, -1023, 0, 0}},
        {0, 0, 8688, 8688, {0, 0, 0, 0, 0}},
        {0, 0, 8689, 0, {0, 0, 0, 271, 0}},
        {0, 0, 100, -8689, {0, 0, 0, 3, 271}},
    };
    for (const Case& c : cases) {
        ControllerSnapshot controller;
        controller.leftX = c.lx;
        controller.leftY = c.ly;
        controller.rightX = c.rx;
        controller.rightY = c.ry;
        const PadSnapshot pad = PadFromController(controller);
        EXPECT_EQ(pad.leftX, c.expected.leftX) << c.lx << "," << c.ly;
        EXPECT_EQ(pad.leftY, c.expected.leftY) << c.lx << "," << c.ly;
        EXPECT_EQ(pad.rightX, c.expected.rightX) << c.rx << "," << c.ry;
        EXPECT_EQ(pad.rightY, c.expected.rightY) << c.rx << "," << c.ry;
    }
}

TEST(PadMapping, JoystickButtonsFollowTheTable) {
    // The index is the joystick's button number. The order is the mapping itself, so moving an
    // entry reassigns a physical button.
    const uint32_t bitOfButton[12] = {kPadX,
                                      kPadA,
                                      kPadB,
                                      kPadY,
                                      kPadLeftShoulder,
                                      kPadRightShoulder,
                                      kPadLeftTrigger,
                                      kPadRightTrigger,
                                      kPadBack,
                                      kPadStart,
                                      kPadLeftThumb,
                                      kPadRightThumb};
    for (int b = 0; b < 12; ++b) {
        JoystickSnapshot joystick;
        // Only bit 7 means down. 0x7F sets all the other bits and must still read as up, so a
        // plain non-zero test would be wrong.
        joystick.buttons[static_cast<size_t>(b)] = 0x80;
        EXPECT_EQ(PadButtonsFromJoystick(joystick), bitOfButton[b]) << b;
        joystick.buttons[static_cast<size_t>(b)] = 0x7F;  // bit 7 clear: up
        EXPECT_EQ(PadButtonsFromJoystick(joystick), 0u) << b;
    }
}

TEST(PadMapping, OnlyTheEightExactPointsOfViewGiveDirections) {
    struct Case {
        uint32_t pov;
        uint32_t bits;
    };
    // Angles are in hundredths of a degree, clockwise from up. The match is exact: 4501 is not
    // rounded to the diagonal, and 36000 is not wrapped round to 0.
    const Case cases[] = {
        {0, kPadUp},
        {4500, kPadUp | kPadRight},
        {9000, kPadRight},
        {13500, kPadRight | kPadDown},
        {18000, kPadDown},
        {22500, kPadDown | kPadLeft},
        {27000, kPadLeft},
        {31500, kPadLeft | kPadUp},
        {platform::kPovCentred, 0},
        {0xFFFF, 0},
        {4501, 0},
        {36000, 0},
    };
    for (const Case& c : cases) {
        JoystickSnapshot joystick;
        joystick.pov = c.pov;
        EXPECT_EQ(PadButtonsFromJoystick(joystick), c.bits) << c.pov;
    }
    JoystickSnapshot joystick;
    // Joystick axes pass straight through, unlike the controller's: no division, no change of sign
    // on y, and no dead zone, as the 12 and -7 show. The right stick comes from z and rz.
    joystick.x = -1000;
    joystick.y = 1000;
    joystick.z = 12;
    joystick.rz = -7;
    const PadSnapshot pad = PadFromJoystick(joystick);
    EXPECT_EQ(pad.leftX, -1000);
    EXPECT_EQ(pad.leftY, 1000);
    EXPECT_EQ(pad.rightX, 12);
    EXPECT_EQ(pad.rightY, -7);
}

TEST(CursorMapping, LowerScreenUnitsFromTheLetterbox) {
    struct Case {
        float width, height, cx, cy, u, v;
    };
    // 960 x 544: the 400 x 480 picture is 453.3 pixels wide, centred; the lower screen is its
    // lower half, 80 % of its width.
    const float left = 480.0f - 0.4f * (544.0f * 400.0f / 480.0f);
    // At 960 x 544 the height limits the picture, so one screen unit is 544 / 480 = 1.133 pixels;
    // x = 0 lies 480 pixels left of the centre, and 160 - 480 / 1.133 = -263.5. At 400 x 960 the
    // width limits it and one unit is one pixel, so the lower screen runs from y = 480 to 720 and
    // starts at x = 200 - 160 = 40. Points outside are reported as they are, not clamped.
    const Case cases[] = {
        {960, 544, 480, 272, 160, 0},     // the centre: top middle of the lower screen
        {960, 544, 480, 544, 160, 240},   // bottom middle
        {960, 544, left, 408, 0, 120},    // left edge of the lower screen
        {960, 544, 480, 136, 160, -120},  // over the upper screen: outside 0..240
        {960, 544, 0, 272, -263.5294f, 0}, {400, 960, 200, 480, 160, 0},  // bars above and below
        {400, 960, 200, 720, 160, 240},    {400, 960, 40, 720, 0, 240},
    };
    for (const Case& c : cases) {
        const LowerScreenPoint p = MapCursorToLowerScreen(LetterboxScreenCamera(c.width, c.height),
                                                          c.cx, c.cy, c.width, c.height);
        EXPECT_NEAR(p.u, c.u, 1e-3) << c.width << "x" << c.height << " " << c.cx << "," << c.cy;
        EXPECT_NEAR(p.v, c.v, 1e-3) << c.width << "x" << c.height << " " << c.cx << "," << c.cy;
    }
}

// Two 16-bit numbers packed into one id, the first in the upper half: 0x028E045E here and
// 0x56781234 below. The tests depend on the two being different.
constexpr uint32_t kControllerId = (0x028Eu << 16) | 0x045Eu;
constexpr uint32_t kJoystickId = (0x5678u << 16) | 0x1234u;

// The devices over a headless back end, with the trackers at their start-up settings.
class InputDevicesTest : public ::testing::Test {
protected:
    // The trackers and event queues outlive a test, so a key or press left by the previous one
    // would otherwise spoil the next one's first frame. The repeat times are set after the
    // assignment, which would overwrite them.
    void SetUp() override {
        input_.SetClientSize(960, 544);
        g_keyboardState = KeyboardState();
        g_keyboardState.repeatDelay = 16.0f;
        g_keyboardState.repeatInterval = 8.0f;
        g_keyboardState.Reset();
        g_touchInput.Reset(TouchSettings{16.0f, 8.0f, 45.0f, 30.0f, 20.0f, 8.0f});
        for (int i = 0; i < kTouchPointerCount; ++i) {
            InputDevices::TouchEvents(i).clear();
        }
        InputDevices::RawKeys().fill(0);
    }
    // Runs while input_ still exists, because the devices were given its address.
    void TearDown() override { InputDevices::Release(); }

    // One frame's polls, then the touch update of the frame tick.
    void Frame() {
        // Cleared before the poll, so the kind read after a frame tells what this frame found, and
        // kPadNone when it found nothing.
        InputDevices::ClearPadPresent();
        InputDevices::PollPad();
        InputDevices::PollKeyboard();
        InputDevices::PollMouse();
        // Comes after PollMouse, which queues the touch events that this update works through.
        g_touchInput.Update();
    }

    HeadlessInput input_;
};

TEST_F(InputDevicesTest, EachDeviceOpensOnItsOwn) {
    constexpr uint8_t kKeyZ = 0x2C;
    struct Case {
        bool keyboard, mouse;
    };
    // Initialize reports false as soon as one device is missing, yet the other one must be open
    // and working. Each pass uses its own back end, not the fixture's.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        HeadlessInput input;
        input.SetClientSize(960, 544);
        input.SetKeyboardAvailable(c.keyboard);
        input.SetMouseAvailable(c.mouse);
        EXPECT_FALSE(InputDevices::Initialize(&input));
        EXPECT_EQ(input.HasKeyboard(), c.keyboard);
        EXPECT_EQ(input.HasMouse(), c.mouse);
        input.SetKey(kKeyZ, true);
        input.SetMouseButton(platform::kMouseLeft, true);
        g_keyboardState.Reset();
        // Feeds in a table with every key up, so that Z going down in the next frame is a change
        // from a known state.
        g_keyboardState.Update(KeyboardState::Table{});
        Frame();
        EXPECT_EQ(g_keyboardState.IsPressed(kKeyZ), c.keyboard);
        EXPECT_EQ(g_touchInput.pointers[0].state.began, c.mouse);
        InputDevices::Release();
        // The first pass leaves a touch in progress. Without this reset it would carry over into
        // the second pass, which has no mouse and expects none.
        g_touchInput.Reset(TouchSettings{16.0f, 8.0f, 45.0f, 30.0f, 20.0f, 8.0f});
        InputDevices::TouchEvents(0).clear();
    }
}

TEST_F(InputDevicesTest, ControllerIsReadWhenNoJoystickIsOpen) {
    const int controller = input_.AttachPad({kControllerId, true});
    InputDevices::Initialize(&input_);
    EXPECT_FALSE(InputDevices::HasJoystick());
    EXPECT_EQ(InputDevices::ControllerIds(), std::vector<uint32_t>({kControllerId}));
    // A second scan must rebuild the list rather than append to it, or the id would appear twice.
    InputDevices::Rescan();
    EXPECT_EQ(InputDevices::ControllerIds(), std::vector<uint32_t>({kControllerId}));
    input_.Controller(controller)->buttons = platform::kControllerA;
    // The first value beyond the dead zone, which comes out as 7849 / 32 = 245.
    input_.Controller(controller)->leftX = 7849;
    Frame();
    EXPECT_EQ(InputDevices::PadPresentKind(), kPadController);
    EXPECT_EQ(InputDevices::Pad().buttons, kPadA);
    EXPECT_EQ(InputDevices::Pad().leftX, 245);
}

TEST_F(InputDevicesTest, JoystickWinsAndPadsWithAControllerIdAreSkipped) {
    const int controller = input_.AttachPad({kControllerId, true});
    // Another interface of the controller itself, listed as a plain joystick.
    input_.AttachPad({kControllerId, false});
    const int joystick = input_.AttachPad({kJoystickId, false});
    InputDevices::Initialize(&input_);
    ASSERT_TRUE(InputDevices::HasJoystick());
    EXPECT_EQ(input_.OpenJoystickHandle(), joystick);
    // The two pads hold different buttons, so the result shows which one was read: A can only come
    // from the joystick's button 1.
    input_.Controller(controller)->buttons = platform::kControllerB;
    input_.Joystick(joystick)->buttons[1] = 0x80;
    Frame();
    EXPECT_EQ(InputDevices::PadPresentKind(), kPadJoystick);
    EXPECT_EQ(InputDevices::Pad().buttons, kPadA);
}

TEST_F(InputDevicesTest, RemovalFallsBackToTheControllerAndArrivalReopens) {
    const int controller = input_.AttachPad({kControllerId, true});
    int joystick = input_.AttachPad({kJoystickId, false});
    InputDevices::Initialize(&input_);
    input_.Joystick(joystick)->x = 900;
    // The controller holds Y from the start but stays unread while the joystick is open, so Y
    // appearing later proves the fallback.
    input_.Controller(controller)->buttons = platform::kControllerY;
    Frame();
    EXPECT_EQ(InputDevices::Pad().leftX, 900);

    input_.DetachPad(joystick);
    // Until the removal is handled, the pad reads nothing, and the stick lets go.
    Frame();
    EXPECT_EQ(InputDevices::PadPresentKind(), kPadNone);
    EXPECT_EQ(InputDevices::Pad().buttons, 0u);
    EXPECT_EQ(InputDevices::Pad().leftX, 0);
    EXPECT_FALSE(InputDevices::JoystickStillReadable());
    // The fallback waits for this call: a failed poll alone does not switch to the controller. The
    // id list is emptied too, yet the next frame still reads the controller, so an empty list does
    // not mean that there is none.
    InputDevices::ReleasePad();
    EXPECT_TRUE(InputDevices::ControllerIds().empty());
    Frame();
    EXPECT_EQ(InputDevices::PadPresentKind(), kPadController);
    EXPECT_EQ(InputDevices::Pad().buttons, kPadY);

    joystick = input_.AttachPad({kJoystickId, false});
    // A newly attached joystick is picked up only by a scan, which also fills the id list again
    // and gives the joystick precedence once more.
    InputDevices::Rescan();
    EXPECT_EQ(input_.OpenJoystickHandle(), joystick);
    EXPECT_EQ(InputDevices::ControllerIds(), std::vector<uint32_t>({kControllerId}));
    Frame();
    EXPECT_EQ(InputDevices::PadPresentKind(), kPadJoystick);
}

TEST_F(InputDevicesTest, KeyboardStopsWithoutFocusAndHeldKeysPressAgainOnReturn) {
    constexpr uint8_t kKeyZ = 0x2C;
    InputDevices::Initialize(&input_);
    Frame();
    input_.SetKey(kKeyZ, true);
    Frame();
    EXPECT_TRUE(g_keyboardState.IsPressed(kKeyZ));

    // Here the back end loses the focus, while the next test clears WindowHasFocus and leaves the
    // back end answering.
    input_.SetFocus(false);
    Frame();
    EXPECT_TRUE(g_keyboardState.IsHeld(kKeyZ));  // the poll leaves the state as it was
    // The frame tick's all-released step.
    InputDevices::RawKeys().fill(0);
    g_keyboardState.Update();
    EXPECT_TRUE(g_keyboardState.IsReleased(kKeyZ));

    // Z was never let go on the device. Since the state recorded a release in between, the first
    // poll after the return counts as a fresh press.
    input_.SetFocus(true);
    Frame();
    EXPECT_TRUE(g_keyboardState.IsPressed(kKeyZ));
}

// A host that still answers while the window is in the background must not feed the key
// state then: the frame tick's all-released update is the only one, so a held key reads
// released once and not again on every unfocused frame.
TEST_F(InputDevicesTest, KeyboardIsNotReadWhileTheWindowHasNoFocus) {
    constexpr uint8_t kKeyZ = 0x2C;
    InputDevices::Initialize(&input_);
    input_.SetKey(kKeyZ, true);
    Frame();
    ASSERT_TRUE(g_keyboardState.IsHeld(kKeyZ));
    // A global, so it must be set back before the test ends. The checks in the loop are EXPECT,
    // not ASSERT, so that a failure cannot skip the line that restores it.
    WindowHasFocus = false;
    std::vector<bool> released;
    for (int frame = 0; frame < 4; ++frame) {
        Frame();
        InputDevices::RawKeys().fill(0);  // the frame tick's all-released step
        g_keyboardState.Update();
        EXPECT_FALSE(g_keyboardState.IsHeld(kKeyZ)) << frame;
        EXPECT_FALSE(g_keyboardState.IsPressed(kKeyZ)) << frame;
        released.push_back(g_keyboardState.IsReleased(kKeyZ));
    }
    WindowHasFocus = true;
    // If the poll still fed the key in, Z would go down and be released again in each frame,
    // giving four times true.
    EXPECT_EQ(released, (std::vector<bool>{true, false, false, false}));
    Frame();
    EXPECT_TRUE(g_keyboardState.IsPressed(kKeyZ));
}

TEST_F(InputDevicesTest, KeyDownAndUpBetweenPollsIsUnseen) {
    constexpr uint8_t kKeyX = 0x2D;
    InputDevices::Initialize(&input_);
    Frame();
    input_.SetKey(kKeyX, true);
    // The poll sees only the level at that moment, and there is no queue of key events. Down and
    // up between two polls leave the key as it was, so neither edge is reported.
    input_.SetKey(kKeyX, false);
    Frame();
    EXPECT_FALSE(g_keyboardState.IsPressed(kKeyX));
    EXPECT_FALSE(g_keyboardState.IsReleased(kKeyX));
}

TEST_F(InputDevicesTest, MouseDragGivesPressMovesHoldsAndRelease) {
    InputDevices::Initialize(&input_);
    input_.MoveCursorTo(480, 408);
    Frame();
    input_.SetMouseButton(platform::kMouseLeft, true);
    Frame();
    // A reference into the global tracker, so it shows the new state after each later Frame.
    const TouchState& left = g_touchInput.pointers[0];
    EXPECT_TRUE(left.state.began);
    EXPECT_EQ(left.lastEvent.type, TouchEvent::kPress);
    EXPECT_NEAR(left.state.x, 160.0f, 1e-3);
    EXPECT_NEAR(left.state.y, 120.0f, 1e-3);

    struct Step {
        int dx, dy;
        int32_t type;
    };
    // Left and upward drags are moves as well; one count either way is a hold.
    const Step steps[] = {{5, 0, TouchEvent::kMove},  {-5, 0, TouchEvent::kMove},
                          {0, -3, TouchEvent::kMove}, {1, 1, TouchEvent::kHold},
                          {0, 0, TouchEvent::kHold},  {-1, -1, TouchEvent::kHold}};
    for (const Step& s : steps) {
        // Also a live reference: each step starts from where the previous one left the cursor. The
        // type depends on the distance since the last poll, not since the press.
        const platform::MouseSnapshot& m = input_.Mouse();
        input_.MoveCursorTo(m.cursorX + s.dx, m.cursorY + s.dy);
        Frame();
        EXPECT_EQ(left.lastEvent.type, s.type) << s.dx << "," << s.dy;
        EXPECT_TRUE(left.state.touching);
    }
    // Six more frames with the button down have not lengthened the queue; the single event stays
    // until the release takes it away.
    EXPECT_EQ(InputDevices::TouchEvents(0).size(), 1u);

    input_.MoveCursorTo(300, 300);
    input_.SetMouseButton(platform::kMouseLeft, false);
    Frame();
    EXPECT_TRUE(left.state.released);
    EXPECT_EQ(left.lastEvent.type, TouchEvent::kRelease);
    // The release event carries both ends of the drag: the end is its own position, while the
    // start is still that of the press, 160.
    EXPECT_EQ(left.lastEvent.endX, left.lastEvent.x);
    EXPECT_NEAR(left.lastEvent.startX, 160.0f, 1e-3);
    EXPECT_TRUE(InputDevices::TouchEvents(0).empty());
    // Having moved while down does not stop the release from counting as a tap.
    EXPECT_TRUE(left.state.tap);
}

TEST_F(InputDevicesTest, ClickOutsideTheLowerScreenStillTouches) {
    InputDevices::Initialize(&input_);
    input_.MoveCursorTo(10, 10);
    input_.SetMouseButton(platform::kMouseRight, true);
    Frame();
    const TouchState& right = g_touchInput.pointers[1];
    EXPECT_TRUE(right.state.began);
    // The cursor is 470 pixels left of and 262 above the centre, which gives about (-254.7,
    // -231.2). Code that uses touch positions must expect values below zero.
    EXPECT_LT(right.state.x, 0.0f);
    EXPECT_LT(right.state.y, 0.0f);
}

// The graphics device's screen camera, when it has one, decides the mapping; without one the
// letterbox of the client area does.
TEST_F(InputDevicesTest, MouseMapsThroughTheScreenCameraSource) {
    struct Case {
        InputDevices::ScreenCameraSource source;
        float u, v;
    };
    // The first camera works at one unit per pixel, so the offset of (100, 120) is added unchanged
    // to (160, 0). The second source returns false, and the letterbox scale of 1.133 applies
    // instead: 100 / 1.133 = 88.2 gives u = 248.2, and 120 / 1.133 = 105.9 gives v.
    const Case cases[] = {
        // A camera over a 400 x 480 viewport: the cursor 100 pixels right of and 120 below the
        // centre is a quarter of the picture off it.
        {[](float, float, ScreenCameraProjection& out) {
             out = LetterboxScreenCamera(400.0f, 480.0f);
             return true;
         },
         260.0f, 120.0f},
        {[](float, float, ScreenCameraProjection&) { return false; },
         160.0f + 100.0f * 400.0f / (544.0f * 400.0f / 480.0f), 120.0f * 480.0f / 544.0f},
    };
    InputDevices::Initialize(&input_);
    for (const Case& c : cases) {
        InputDevices::SetScreenCameraSource(c.source);
        input_.MoveCursorTo(480 + 100, 272 + 120);
        Frame();
        EXPECT_NEAR(InputDevices::TouchPosition().u, c.u, 1e-3);
        EXPECT_NEAR(InputDevices::TouchPosition().v, c.v, 1e-3);
    }
    // The source is shared by all tests, so it is taken out again.
    InputDevices::SetScreenCameraSource(nullptr);
}

TEST_F(InputDevicesTest, EmptyClientAreaKeepsThePenWhereItWas) {
    InputDevices::Initialize(&input_);
    input_.MoveCursorTo(480, 408);
    input_.SetMouseButton(platform::kMouseLeft, true);
    Frame();
    // With no area there is no picture to map the cursor onto. The touch goes on at its last
    // position, and the move to (10, 10) is ignored.
    input_.SetClientSize(0, 0);
    input_.MoveCursorTo(10, 10);
    Frame();
    const TouchState& left = g_touchInput.pointers[0];
    EXPECT_TRUE(left.state.touching);
    EXPECT_NEAR(left.state.x, 160.0f, 1e-3);
    EXPECT_NEAR(left.state.y, 120.0f, 1e-3);
}

TEST_F(InputDevicesTest, PressesDoNotPileUpWhileTheTouchStateStandsStill) {
    InputDevices::Initialize(&input_);
    input_.SetMouseButton(platform::kMouseLeft, true);
    for (int i = 0; i < 5; ++i) {
        // Polls without the touch update, so nothing works through the queue. Five polls with the
        // button down must still leave a single press.
        InputDevices::PollMouse();
    }
    EXPECT_EQ(InputDevices::TouchEvents(0).size(), 1u);
}

TEST_F(InputDevicesTest, MiddleDoubleClickActsAsStart) {
    InputDevices::Initialize(&input_);
    input_.SetMouseButton(platform::kMouseMiddle, true);
    Frame();
    // A single press is not enough: Start needs a press that follows a tap. It then lasts one
    // frame, even though the button stays down. No pad is attached, so the bit can only come from
    // the mouse.
    EXPECT_EQ(InputDevices::Pad().buttons & kPadStart, 0u);
    input_.SetMouseButton(platform::kMouseMiddle, false);
    Frame();  // the tap
    EXPECT_TRUE(g_touchInput.pointers[2].state.tap);
    input_.SetMouseButton(platform::kMouseMiddle, true);
    Frame();
    EXPECT_EQ(InputDevices::Pad().buttons & kPadStart, kPadStart);
    Frame();
    EXPECT_EQ(InputDevices::Pad().buttons & kPadStart, 0u);
}

TEST_F(InputDevicesTest, MouseStopsWithoutFocus) {
    InputDevices::Initialize(&input_);
    // The focus goes before the button does, so the press must neither reach the touch state nor
    // wait in the queue for the focus to return.
    input_.SetFocus(false);
    input_.SetMouseButton(platform::kMouseLeft, true);
    Frame();
    EXPECT_FALSE(g_touchInput.pointers[0].state.touching);
    EXPECT_TRUE(InputDevices::TouchEvents(0).empty());
}

}  // namespace
