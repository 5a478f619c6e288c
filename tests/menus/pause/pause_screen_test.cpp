/*
 * Runs the pause screen above a stub game screen and checks how each row leaves it or opens
 * something on top. Resuming shows as a count in the fake game and as the game screen back on top.
 * Quitting goes through a question box, then a fade that stops the music, and ends with the screen
 * made by the title factory. Choices on a row act some frames after the press, so the tests wait
 * with FramesUntil.
 */
#include "menus/pause/pause_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "menus/options/option_screen.h"
#include "menus/save_slots/save_slot_screen.h"
#include "tests/menus/menu_screen_fixture.h"

namespace {

using menustest::Id;
using menustest::StubScreen;
using menutest::MenuInput;

constexpr uint8_t kEnter = 0x1C, kDown = 0xD0, kLeft = 0xCB;
constexpr uint32_t kPausePad = 128, kPadCancel = 4;
// Tells the title's stub from the game's, which has tag 1.
constexpr int32_t kTitleTag = 77;

class FakeGame : public PauseOwner {
public:
    void Resume() override { ++resumed; }
    // The span points into the image member, so the vector must not be resized while a screen may
    // still read it.
    std::span<const uint8_t> KeptSaveImage() const override { return image; }
    SaveSlotSummary KeptSaveSummary() const override { return {}; }

    std::vector<uint8_t> image = std::vector<uint8_t>(kGameImageBytes, 1);
    int resumed = 0;
};

class PauseScreenTest : public menustest::MenuScreenTest {
protected:
    // The game screen has to be active before a pause screen opens, so that closing the latter
    // brings it back to the top.
    PauseScreenTest() {
        gameScreen = new StubScreen(&system, 1);
        system.PushScreen(gameScreen);
        Frame();
    }
    // Open, past its five frames of deafness.
    PauseScreen* Open(bool saveAllowed, bool waitOutTheDelay = true) {
        auto* screen = new PauseScreen(
            &system, &game, saveAllowed, [this] { return new StubScreen(&system, kTitleTag); },
            &music);
        system.PushScreen(screen);
        // Without the wait no frame is run here, so the test itself sees the first update of the
        // screen.
        if (waitOutTheDelay) {
            Frames(PauseScreen::kInputDelayFrames);
        }
        Sounds().clear();
        return screen;
    }
    void Choose(PauseScreen* screen, int32_t row) {
        screen->List().SetFocus(row);
        MenuInput::PressKey(kEnter);
        Frame();
    }
    // The box opens on "no", so a plain enter declines, and left must be held for one frame first
    // to accept. This returns as soon as the box is gone; the pause screen takes the answer one
    // update later, so callers run another frame.
    void AnswerQuestion(bool yes) {
        Frames(5);
        if (yes) {
            MenuInput::HoldKey(kLeft);
            Frame();
        }
        MenuInput::PressKey(kEnter);
        Frame();
        EXPECT_GT(FramesUntil([&] { return Top<MessageBoxScreen>() == nullptr; }), 0);
    }

    FakeGame game;
    StubScreen* gameScreen = nullptr;
};

// Presses in updates 1 to 5 are dropped, not saved up: the game resumes only on the sixth, and
// only once.
TEST_F(PauseScreenTest, APausePressInTheFirstFiveFramesIsIgnored) {
    PauseScreen* screen = Open(true, false);
    for (int frame = 1; frame <= PauseScreen::kInputDelayFrames; ++frame) {
        MenuInput::PressPad(kPausePad);
        Frame();
        EXPECT_EQ(system.GetTop(), screen) << frame;
    }
    EXPECT_EQ(game.resumed, 0);
    MenuInput::PressPad(kPausePad);
    Frame();
    EXPECT_EQ(system.GetTop(), gameScreen);
    EXPECT_EQ(game.resumed, 1);
    EXPECT_EQ(Sounds(), std::vector<int32_t>{48});
}

TEST_F(PauseScreenTest, CancelAndTheResumeRowBothResume) {
    PauseScreen* screen = Open(true);
    MenuInput::PressPad(kPadCancel);
    Frame();
    EXPECT_EQ(system.GetTop(), gameScreen);
    EXPECT_EQ(game.resumed, 1);
    EXPECT_EQ(Sounds(), std::vector<int32_t>{50});

    screen = Open(true);
    Choose(screen, PauseScreen::kResumeRow);
    EXPECT_GT(FramesUntil([&] { return system.GetTop() == gameScreen; }), 0);
    // The count carries on from the cancel above, so 2 means one resume for each way out.
    EXPECT_EQ(game.resumed, 2);
}

TEST_F(PauseScreenTest, TheSaveRowIsRefusedUnderTheAlertAndOpensTheSlotsOtherwise) {
    PauseScreen* refused = Open(false);
    Choose(refused, PauseScreen::kSaveRow);
    EXPECT_EQ(Sounds(), std::vector<int32_t>{50});
    // An accepted row would act some frames after the press, so time passes before checking that
    // the menu is still there.
    Frames(15);
    EXPECT_EQ(system.GetTop(), refused);
    EXPECT_FALSE(refused->List().IsDecided());
    // Closing a screen this way does not resume the game, so the count checked at the end stays 0.
    refused->alive = 0;
    Frame();

    PauseScreen* screen = Open(true);
    Choose(screen, PauseScreen::kSaveRow);
    EXPECT_EQ(Sounds(), std::vector<int32_t>{49});
    EXPECT_GT(FramesUntil([&] { return Top<SaveSlotScreen>() != nullptr; }), 0);
    EXPECT_EQ(Top<SaveSlotScreen>()->Mode(), SaveSlotScreen::kSaveMode);
    EXPECT_EQ(game.resumed, 0);
}

TEST_F(PauseScreenTest, TheOptionsRowOpensTheOptionsAndTheMenuAnswersAgainAfterwards) {
    PauseScreen* screen = Open(true);
    Choose(screen, PauseScreen::kOptionsRow);
    EXPECT_GT(FramesUntil([&] { return Top<OptionScreen>() != nullptr; }), 0);
    // Closes the options directly, without the save and wait box that a cancel would bring.
    Top<OptionScreen>()->alive = 0;
    Frame();
    EXPECT_EQ(system.GetTop(), screen);
    Sounds().clear();
    MenuInput::HoldKey(kDown);
    Frame();
    // A moved focus shows that the menu hears input again after its row was decided.
    EXPECT_EQ(screen->List().Focus(), PauseScreen::kOptionsRow + 1);
    EXPECT_EQ(Sounds(), std::vector<int32_t>{48});
}

TEST_F(PauseScreenTest, AnsweringNoToQuitReturnsToTheMenuOnTheQuitRow) {
    PauseScreen* screen = Open(true);
    Choose(screen, PauseScreen::kQuitRow);
    // The flag alone is not enough, since a pushed box becomes the top screen only with the next
    // update.
    EXPECT_GT(FramesUntil([&] { return screen->IsQuestionOpen() && !TopMessage().empty(); }), 0);
    EXPECT_EQ(TopMessage(), Id(1225));
    AnswerQuestion(false);
    Frame();
    EXPECT_FALSE(screen->IsQuestionOpen());
    EXPECT_FALSE(screen->IsQuitting());
    EXPECT_EQ(system.GetTop(), screen);
    EXPECT_EQ(screen->List().Focus(), PauseScreen::kQuitRow);
    EXPECT_TRUE(music.calls.empty());
}

TEST_F(PauseScreenTest, QuittingFadesMusicAndScreensOverTwentyFiveFramesThenStartsTheTitle) {
    PauseScreen* screen = Open(true);
    Choose(screen, PauseScreen::kQuitRow);
    EXPECT_GT(FramesUntil([&] { return screen->IsQuestionOpen() && !TopMessage().empty(); }), 0);
    AnswerQuestion(true);
    // The pause screen takes the answer in the update after the box went.
    int frames = 1;
    Frame();
    EXPECT_TRUE(screen->IsQuitting());
    EXPECT_EQ(music.calls, std::vector<std::string>{"stop 25"});
    EXPECT_EQ(GetSharedState().sound.current_bgm, 0);
    // The first update of the fade already counts: 1/25 is 0.04.
    EXPECT_FLOAT_EQ(screen->QuitFade(), 0.04f);
    // Nothing takes the game back once quitting.
    MenuInput::PressPad(kPausePad);
    // The limit of 40 ends the loop if the fade never reaches 1. One frame before it and 24 inside
    // make the 25.
    while (screen->QuitFade() < 1.0f && frames < 40) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 25);
    EXPECT_EQ(game.resumed, 0);
    Frame();
    Frame();
    ASSERT_NE(Top<StubScreen>(), nullptr);
    EXPECT_EQ(Top<StubScreen>()->tag, kTitleTag);
    // The title is the only active screen, so the pause screen and the game screen under it are
    // both gone.
    EXPECT_EQ(system.GetActiveHead(), system.GetTop());
}

}  // namespace
