/*
 * Scripts a headless input device and checks what its snapshots report. Each test sets key, mouse
 * or pad state by hand and reads it back through the open and read calls. Keyboard and mouse reads
 * need an opened device and the focus, and a mouse read also uses up the motion and wheel gathered
 * so far. Pads are reached in two ways: by the handle that attaching returned, or by position in
 * the list or among the controllers.
 */
#include "platform/headless/headless_input.h"

#include <gtest/gtest.h>

namespace {

using platform::headless::HeadlessInput;

TEST(HeadlessInput, ReadsNeedAnOpenDeviceAndFocus) {
    HeadlessInput input;
    input.SetKey(0x2C, true);
    platform::KeyboardSnapshot keys;
    platform::MouseSnapshot mouse;
    EXPECT_FALSE(input.ReadKeyboard(keys));  // not opened yet
    EXPECT_FALSE(input.ReadMouse(mouse));

    input.SetMouseAvailable(false);
    EXPECT_TRUE(input.OpenKeyboard());
    EXPECT_FALSE(input.OpenMouse());
    EXPECT_TRUE(input.ReadKeyboard(keys));
    // The key went down before the keyboard was opened, so opening must keep the scripted key
    // state.
    EXPECT_EQ(keys.keys[0x2C], platform::kInputDown);
    EXPECT_FALSE(input.ReadMouse(mouse));

    input.SetFocus(false);
    // Clears what the earlier successful read left, so a 0 afterwards shows that the failed read
    // wrote no pressed key.
    keys.keys.fill(0);
    EXPECT_FALSE(input.ReadKeyboard(keys));
    EXPECT_EQ(keys.keys[0x2C], 0);

    // Releasing closes the keyboard as well: the read below fails even though the focus is back.
    input.ReleaseAll();
    input.SetFocus(true);
    EXPECT_FALSE(input.ReadKeyboard(keys));
}

TEST(HeadlessInput, MouseMotionAddsUpUntilRead) {
    HeadlessInput input;
    ASSERT_TRUE(input.OpenMouse());
    input.SetClientSize(960, 544);
    input.MoveCursorTo(100, 50);
    input.MoveCursorTo(90, 60);
    input.Mouse().wheel = -2;
    input.SetMouseButton(platform::kMouseMiddle, true);
    platform::MouseSnapshot mouse;
    ASSERT_TRUE(input.ReadMouse(mouse));
    // Motion is the sum of the moves, starting from 0,0: 100 - 10 = 90 across and 50 + 10 = 60
    // down.
    EXPECT_EQ(mouse.motionX, 90);
    EXPECT_EQ(mouse.motionY, 60);
    EXPECT_EQ(mouse.wheel, -2);
    EXPECT_EQ(mouse.cursorX, 90);
    EXPECT_EQ(mouse.cursorY, 60);
    EXPECT_EQ(mouse.clientWidth, 960);
    EXPECT_EQ(mouse.buttons[platform::kMouseMiddle], platform::kInputDown);
    ASSERT_TRUE(input.ReadMouse(mouse));
    EXPECT_EQ(mouse.motionX, 0);
    EXPECT_EQ(mouse.motionY, 0);
    EXPECT_EQ(mouse.wheel, 0);
    EXPECT_EQ(mouse.cursorX, 90);

    // Motion while the window is in the background is dropped, not reported on return.
    input.SetFocus(false);
    input.MoveCursorTo(200, 60);
    EXPECT_FALSE(input.ReadMouse(mouse));
    input.SetFocus(true);
    ASSERT_TRUE(input.ReadMouse(mouse));
    EXPECT_EQ(mouse.motionX, 0);
    // The position is still tracked in the background: it goes from 90 to 200 while the 110 of
    // motion is lost.
    EXPECT_EQ(mouse.cursorX, 200);
}

TEST(HeadlessInput, PadsListOpenAndGo) {
    HeadlessInput input;
    const int joystick = input.AttachPad({0x11112222, false});
    const int first = input.AttachPad({0x33334444, true});
    const int second = input.AttachPad({0x55556666, true});
    const std::vector<platform::PadDeviceInfo> pads = input.ListPads();
    ASSERT_EQ(pads.size(), 3u);
    EXPECT_EQ(pads[0].vendorProductId, 0x11112222u);
    EXPECT_FALSE(pads[0].isGameController);

    // Three pads take indices 0 to 2, so 3 is just past the end.
    EXPECT_FALSE(input.OpenJoystick(3));
    EXPECT_FALSE(input.HasJoystick());
    ASSERT_TRUE(input.OpenJoystick(0));
    EXPECT_EQ(input.OpenJoystickHandle(), joystick);
    input.Joystick(joystick)->pov = 9000;
    platform::JoystickSnapshot state;
    ASSERT_TRUE(input.ReadJoystick(state));
    EXPECT_EQ(state.pov, 9000u);

    // Controllers answer by slot, in attach order, skipping plain joysticks.
    input.Controller(second)->buttons = platform::kControllerB;
    platform::ControllerSnapshot controller;
    ASSERT_TRUE(input.ReadController(1, controller));
    EXPECT_EQ(controller.buttons, platform::kControllerB);
    EXPECT_FALSE(input.ReadController(2, controller));
    // With the first controller gone, the second moves from slot 1 to slot 0.
    input.DetachPad(first);
    ASSERT_TRUE(input.ReadController(0, controller));
    EXPECT_EQ(controller.buttons, platform::kControllerB);

    // A pulled joystick stays open but cannot be read.
    input.DetachPad(joystick);
    EXPECT_TRUE(input.HasJoystick());
    EXPECT_FALSE(input.ReadJoystick(state));
    EXPECT_EQ(input.Joystick(joystick), nullptr);
}

}  // namespace
