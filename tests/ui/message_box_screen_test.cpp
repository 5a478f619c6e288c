/*
 * Drives message boxes through a real ScreenSystem with scripted input, one Update per frame. A
 * box takes its answer, fades out in steps of 0.2 and then closes, and GetLastResult gives the
 * answer once it is gone: 1 for Yes or a confirmed notice, 2 for cancel. State is -1 while there
 * is no answer.
 */
#include "ui/message_box_screen.h"

#include <gtest/gtest.h>

#include "tests/ui/widgets/menu_test_support.h"
#include "ui/screen_system.h"

namespace {

using menutest::MenuInput;
using menutest::Sounds;

constexpr uint8_t kEnter = 28;

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        system.Init(nullptr);
        system.GetCommonUi().BuildPartTable();
    }
    // A close takes effect in the next Update, which also deletes the box.
    void TearDown() override {
        system.CloseAllScreens();
        system.Update();
    }

    MessageBoxScreen* Open(int32_t mode) {
        auto* box = new MessageBoxScreen(&system, u"Quit?", mode);
        system.PushScreen(box);
        return box;
    }
    // Frames until the box is gone (at most limit); -1 when it stays.
    int FramesUntilClosed(int limit) {
        // Input is cleared after each frame, so a press made before the call reaches only the
        // first one.
        for (int frame = 1; frame <= limit; ++frame) {
            system.Update();
            MenuInput::Clear();
            if (system.GetTop() == nullptr) {
                return frame;
            }
        }
        return -1;
    }

    MenuInput input;
    ScreenSystem system;
};

TEST_F(MessageBoxTest, AYesNoBoxStartsOnNoAndCancelAnswersTwoAfterTheFadeOut) {
    MessageBoxScreen* box = Open(MessageBoxScreen::kYesNo);
    system.Update();
    // Focus 1 is No and 0 is Yes. The frame that loads the box already fades it in by one step.
    EXPECT_EQ(box->List().Focus(), 1);
    EXPECT_FLOAT_EQ(box->Fade(), 0.2f);
    MenuInput::PressPad(0x4);
    system.Update();
    MenuInput::Clear();
    EXPECT_EQ(box->State(), 2);
    EXPECT_EQ(FramesUntilClosed(10), 2);  // the fade was 0.4 when the answer came
    EXPECT_EQ(system.GetLastResult(), 2);
}

TEST_F(MessageBoxTest, DecidingYesAnswersOneOnceTheButtonsDelayIsOver) {
    MessageBoxScreen* box = Open(MessageBoxScreen::kYesNo);
    for (int i = 0; i < 5; ++i) {
        system.Update();
    }
    EXPECT_FLOAT_EQ(box->Fade(), 1.0f);
    MenuInput::HoldKey(0xCB);  // left
    system.Update();
    MenuInput::Clear();
    EXPECT_EQ(box->List().Focus(), 0);
    MenuInput::PressKey(kEnter);
    system.Update();
    MenuInput::Clear();
    // 48 comes from moving the focus and 49 from deciding; opening the box adds no sound of its
    // own.
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{48, 49}));
    // 9 more frames of the delay, the answer, then the fade-out: five steps of 0.2 leave
    // 3e-8 in float, so the sixth step reaches 0.
    EXPECT_EQ(FramesUntilClosed(30), 9 + 6);
    EXPECT_EQ(system.GetLastResult(), 1);
}

TEST_F(MessageBoxTest, ATouchOnTheOtherButtonFocusesItAndASecondTapDecides) {
    MessageBoxScreen* box = Open(MessageBoxScreen::kYesNo);
    for (int i = 0; i < 5; ++i) {
        system.Update();
    }
    // The press, the hold and the release each get a frame of their own, and together they make
    // one tap.
    const auto tap = [this](float x, float y) {
        MenuInput::TouchBegin(x, y);
        system.Update();
        MenuInput::TouchHold(x, y, 0.0f);
        system.Update();
        MenuInput::TouchRelease();
        system.Update();
    };
    tap(124, 144);  // the Yes button
    EXPECT_EQ(box->List().Focus(), 0);
    // The first tap only moves the focus away from No; the second, on the button that now has it,
    // decides.
    EXPECT_FALSE(box->List().IsDecided());
    tap(124, 144);
    EXPECT_TRUE(box->List().IsDecided());
    EXPECT_GT(FramesUntilClosed(30), 0);
    EXPECT_EQ(system.GetLastResult(), 1);
}

TEST_F(MessageBoxTest, ANoticeTakesDecideDuringItsFadeInAndIgnoresMorePresses) {
    MessageBoxScreen* box = Open(MessageBoxScreen::kNotice);
    system.Update();
    MenuInput::PressPad(0x2);
    system.Update();
    // The answer is taken in the very frame of the press: unlike the Yes button, a notice has no
    // delay to wait for.
    EXPECT_EQ(box->State(), 1);
    // Fading out from 0.4: one frame at 0.2, in which a press is not taken, then gone.
    MenuInput::PressPad(0x2);
    system.Update();
    EXPECT_EQ(box->Answer(), 0);
    EXPECT_EQ(box->State(), 1);
    MenuInput::PressPad(0x2);
    EXPECT_EQ(FramesUntilClosed(10), 1);
    EXPECT_EQ(system.GetLastResult(), 1);
}

TEST_F(MessageBoxTest, ANoticeHasNoCancelAndAWaitBoxTakesNoInput) {
    MessageBoxScreen* notice = Open(MessageBoxScreen::kNotice);
    MenuInput::PressPad(0x4);
    system.Update();
    EXPECT_EQ(notice->State(), -1);
    // Clearing alive closes a box from outside, without an answer or a fade-out; the next Update
    // removes it.
    notice->alive = 0;
    system.Update();
    MessageBoxScreen* wait = Open(MessageBoxScreen::kWait);
    MenuInput::PressPad(0x2 | 0x4);
    EXPECT_EQ(FramesUntilClosed(20), -1);
    EXPECT_EQ(wait->State(), -1);
    wait->alive = 0;
    wait->result = 0;
    system.Update();
    EXPECT_EQ(system.GetLastResult(), 0);
}

TEST_F(MessageBoxTest, TheMessageIsCutAt255Units) {
    const std::u16string longMessage(300, u'm');
    // This box is never pushed, so the system does not own it and it can live on the stack.
    MessageBoxScreen box(&system, longMessage.c_str(), MessageBoxScreen::kNotice);
    EXPECT_EQ(std::u16string(box.Message()).size(), 255u);
}

}  // namespace
