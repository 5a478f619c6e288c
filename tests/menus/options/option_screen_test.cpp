/*
 * Runs the option screen against a real save folder and checks what a press does to the record,
 * the shared sound words, the recorded music calls and the sounds. Value rows change the record at
 * once, while the file is written only on leaving. Cancel puts the screen into its saving state
 * and opens a wait box; the queued save runs when the test drains the loader queue, and the next
 * update closes the screen, with a notice box left behind if the save failed.
 */
#include "menus/options/option_screen.h"

#include <gtest/gtest.h>

#include "menus/options/key_config_screen.h"
#include "menus/save_data/save_files.h"
#include "runtime/input_devices.h"
#include "runtime/input_state.h"
#include "tests/menus/menu_screen_fixture.h"
#include "tests/menus/save_data/save_data_fixture.h"

namespace {

using menustest::Id;
using menutest::MenuInput;

constexpr uint8_t kKeyLeft = 0xCB, kKeyRight = 0xCD;
constexpr uint8_t kEnter = 28, kEscape = 1;

class OptionScreenTest : public menustest::MenuScreenTest {
protected:
    OptionScreen* Open() {
        auto* screen = new OptionScreen(&system, &music);
        system.PushScreen(screen);
        Frame();
        Sounds().clear();
        return screen;
    }
    // Empties the sound list as well, so later checks count only the presses made on this row.
    void FocusRow(OptionScreen* screen, int32_t row) {
        screen->List().SetFocus(row);
        Sounds().clear();
    }
    // Frame clears the input after its update, so each call is one separate press and ten calls
    // make ten steps.
    void PressKey(uint8_t key) {
        MenuInput::PressKey(key);
        Frame();
    }
};

TEST_F(OptionScreenTest, VolumesMoveInTenthsAndStopExactlyAtTheEnds) {
    struct Case {
        int32_t row;
        float start;
        uint8_t key;
        int presses;
        float expected;
    };
    // From 1.0, ten presses to the left reach 0.0 and an eleventh stays there. From 0.5, two
    // presses give 0.3, with no clamp involved.
    const Case cases[] = {
        {OptionScreen::kBgmRow, 1.0f, kKeyRight, 1, 1.0f},
        {OptionScreen::kBgmRow, 1.0f, kKeyLeft, 10, 0.0f},
        {OptionScreen::kBgmRow, 1.0f, kKeyLeft, 11, 0.0f},
        {OptionScreen::kSeRow, 0.0f, kKeyRight, 10, 1.0f},
        {OptionScreen::kSeRow, 0.0f, kKeyLeft, 1, 0.0f},
        {OptionScreen::kSeRow, 0.5f, kKeyLeft, 2, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " from " << c.start);
        OptionScreen* screen = Open();
        // Set after opening, which works because a step starts from the value the record holds at
        // the time of the press.
        Record().bgmVolume = Record().seVolume = c.start;
        FocusRow(screen, c.row);
        music.calls.clear();
        for (int i = 0; i < c.presses; ++i) {
            PressKey(c.key);
        }
        const float value = c.row == OptionScreen::kBgmRow ? Record().bgmVolume : Record().seVolume;
        // Exact in f32: the clamp absorbs the rounding of the tenths at both ends.
        EXPECT_EQ(value, c.expected);
        // Every press is heard, also one that changes nothing.
        EXPECT_EQ(Sounds(), std::vector<int32_t>(static_cast<size_t>(c.presses), 48));
        // Each press makes one music call, even at an end where the volume stays the same.
        ASSERT_EQ(music.calls.size(), static_cast<size_t>(c.presses));
        const SoundStateWords& sound = GetSharedState().sound;
        EXPECT_EQ(c.row == OptionScreen::kBgmRow ? sound.bgm_volume : sound.se_volume, value);
        screen->alive = 0;
        Frame();
    }
}

// Only one step is taken per frame, however many inputs ask for one. Pad left with key right turns
// 0.5 into 0.6; if both counted, the volume would be back at 0.5.
TEST_F(OptionScreenTest, EveryKindOfLeftAndRightPressSteps) {
    struct Case {
        uint32_t pad;
        uint8_t key;
        float expected;
    };
    const Case cases[] = {
        {kPadLeft, 0, 0.4f},
        {kPadRight, 0, 0.6f},
        {kPadLeftStickLeft, 0, 0.4f},
        {kPadLeftStickRight, 0, 0.6f},
        {0, kKeyLeft, 0.4f},
        // Of two presses in one frame the later in the list wins.
        {kPadLeft, kKeyRight, 0.6f},
        {uint32_t{kPadRight} | uint32_t{kPadLeftStickLeft}, 0, 0.4f},
    };
    for (const Case& c : cases) {
        OptionScreen* screen = Open();
        // Each case starts from the middle, so a step either way is free of the clamp.
        Record().bgmVolume = 0.5f;
        FocusRow(screen, OptionScreen::kBgmRow);
        MenuInput::PressPad(c.pad);
        if (c.key != 0) {
            MenuInput::PressKey(c.key);
        }
        Frame();
        EXPECT_FLOAT_EQ(Record().bgmVolume, c.expected) << c.pad << " " << int(c.key);
        screen->alive = 0;
        Frame();
    }
}

// The value wraps at both ends: from 0, right gives 1, 2, 0, and left then gives 2, 1, 0.
TEST_F(OptionScreenTest, TheOptionCyclesThroughItsThreeValuesBothWays) {
    OptionScreen* screen = Open();
    FocusRow(screen, OptionScreen::kOptionRow);
    std::vector<int32_t> seen;
    for (int i = 0; i < 3; ++i) {
        PressKey(kKeyRight);
        seen.push_back(Record().option);
    }
    for (int i = 0; i < 3; ++i) {
        PressKey(kKeyLeft);
        seen.push_back(Record().option);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 0, 2, 1, 0}));
    EXPECT_EQ(Sounds(), std::vector<int32_t>(6, 48));
}

// Value 0 gives both labels 1173, value 1 changes the second to 1174 and value 2 the first, so
// none of the three values shows 1174 twice.
TEST_F(OptionScreenTest, OptionLabelsShowWhichOfTheTwoInputsIsOn) {
    EXPECT_EQ(OptionScreen::FirstOptionLabel(0), 1173);
    EXPECT_EQ(OptionScreen::SecondOptionLabel(0), 1173);
    EXPECT_EQ(OptionScreen::FirstOptionLabel(1), 1173);
    EXPECT_EQ(OptionScreen::SecondOptionLabel(1), 1174);
    EXPECT_EQ(OptionScreen::FirstOptionLabel(2), 1174);
    EXPECT_EQ(OptionScreen::SecondOptionLabel(2), 1173);
}

TEST_F(OptionScreenTest, DecidingAValueRowIsRefusedAndTheKeyRowOpensKeyConfiguration) {
    OptionScreen* screen = Open();
    // No row was focused by the test, so enter lands on the row the screen opens with, which is a
    // value row.
    PressKey(kEnter);
    EXPECT_EQ(Sounds(), std::vector<int32_t>{50});
    EXPECT_EQ(Record().bgmVolume, 1.0f);
    EXPECT_FALSE(screen->List().IsDecided());

    FocusRow(screen, OptionScreen::kKeyConfigRow);
    PressKey(kEnter);
    EXPECT_EQ(Sounds(), std::vector<int32_t>{49});
    // The decide flash, then the key configuration opens above.
    const int frames = FramesUntil([&] { return Top<KeyConfigScreen>() != nullptr; });
    EXPECT_GT(frames, 0);
    // The list must be released once the new screen is up, or it would still be decided when the
    // player comes back.
    EXPECT_FALSE(screen->List().IsDecided());
}

TEST_F(OptionScreenTest, LeavingWritesTheSystemFileOnceAndCloses) {
    OptionScreen* screen = Open();
    FocusRow(screen, OptionScreen::kSeRow);
    PressKey(kKeyLeft);
    PressKey(kEscape);
    EXPECT_TRUE(screen->IsSaving());
    EXPECT_EQ(TopMessage(), u"");  // the wait box opens with the next update
    Frame();
    EXPECT_EQ(TopMessage(), Id(1213));
    // Frame does not run the loader queue, so the save is still waiting and no new version of the
    // file has been opened.
    EXPECT_EQ(files.CountEndingIn("system.tmp"), 0);

    // While the box is up nothing reaches the record.
    Record().seVolume = 0.9f;
    MenuInput::PressKey(kKeyLeft);
    Frame();
    EXPECT_EQ(Record().seVolume, 0.9f);
    Record().seVolume = 0.9f;

    // One round is enough: Drain runs the save, and the update after it closes both the wait box
    // and the option screen.
    const int frames = FramesUntil([&] { return system.GetActiveHead() == nullptr; });
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(files.CountEndingIn("system.tmp"), 1);
    // The fixture counts the save's pauses instead of sleeping through them.
    EXPECT_EQ(pauseSteps, 300u);
    const savetest::Bytes image = savetest::ReadFile(File("system"));
    ASSERT_EQ(image.size(), kSystemBytes);
    // The effect volume is stored at offset 24 as the bits of an f32.
    EXPECT_EQ(savetest::GetU32(image, 24), savetest::F32Bits(0.9f));
    EXPECT_EQ(system.GetLastResult(), 0);
}

// Both keys reach the same update, and the cancel wins: the volume keeps its 1.0 and the music is
// not called.
TEST_F(OptionScreenTest, ALeftOrRightInTheFrameOfTheCancelChangesNothing) {
    OptionScreen* screen = Open();
    FocusRow(screen, OptionScreen::kBgmRow);
    MenuInput::PressKey(kEscape);
    MenuInput::PressKey(kKeyLeft);
    Frame();
    EXPECT_TRUE(screen->IsSaving());
    EXPECT_EQ(Record().bgmVolume, 1.0f);
    EXPECT_TRUE(music.calls.empty());
}

TEST_F(OptionScreenTest, AFailedWriteIsReportedAndTheScreenStillLeaves) {
    // Opening "system.tmp" fails with error 28, so the save breaks off before a byte is written.
    menustest::FailingWrites full("system");
    UseFileSystem(&full);
    Open();
    PressKey(kEscape);
    // The screen goes in the update that learns the outcome.
    EXPECT_GT(FramesUntil([&] {
                  return Top<OptionScreen>() == nullptr && Top<MessageBoxScreen>() == nullptr;
              }),
              0);
    // The new version never came to be, so nothing could take the name "system".
    EXPECT_FALSE(std::filesystem::exists(File("system")));
    // The failure box was pushed in the update that closed the screen and becomes active only in
    // this one.
    Frame();
    // The option screen and its wait box are gone; the failure box is what is left.
    ASSERT_NE(Top<MessageBoxScreen>(), nullptr);
    EXPECT_EQ(TopMessage(), Id(1211));
    EXPECT_EQ(Top<MessageBoxScreen>()->Mode(), MessageBoxScreen::kNotice);
    EXPECT_EQ(system.GetActiveHead(), system.GetTop());
}

}  // namespace

namespace {

// A node ahead of the screen's batch that fails: the queue then throws the batch away.
class FailingNode final : public TlLoaderNode {
public:
    int32_t GetResult() const override { return 8; }
};

TEST_F(OptionScreenTest, ABatchThrownAwayByAnEarlierFailureStillLetsTheScreenLeave) {
    OptionScreen* screen = Open();
    // Queued before the cancel, so it stands ahead of the save batch that the cancel appends.
    GetLoaderQueue().Append(new FailingNode);
    PressKey(kEscape);
    ASSERT_TRUE(screen->IsSaving());
    const int frames = FramesUntil([&] { return system.GetTop() != screen; }, 10);
    EXPECT_GT(frames, 0);
    // The save node never ran, so the screen has to learn of the failure without any result from
    // it.
    EXPECT_EQ(files.CountEndingIn("system.tmp"), 0);
    Frame();
    // The player gets the same text as after a failed write.
    EXPECT_EQ(TopMessage(), Id(1211));
}

}  // namespace
