#include "menus/sound_test/sound_test_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/menus/menu_screen_fixture.h"

namespace {

using menustest::Id;
using menutest::MenuInput;

constexpr uint8_t kEnter = 0x1C, kEscape = 0x01, kKeyX = 0x2D, kSpace = 0x39;

// The screen asks for the pad through FakePad, so a test can change the answer while the screen is
// open. The value outlives a test and has to be set back to false.
bool g_pad = false;
bool FakePad() {
    return g_pad;
}

class SoundTestScreenTest : public menustest::MenuScreenTest {
protected:
    SoundTestScreen* Open() {
        auto* screen = new SoundTestScreen(&system, &music, FakePad);
        system.PushScreen(screen);
        Frame();
        return screen;
    }
    std::string LastCall() const { return music.calls.empty() ? "" : music.calls.back(); }
};

TEST_F(SoundTestScreenTest, OpeningSilencesTheMusicAtOnce) {
    // Starts from a track other than 0, so the reset to 0 can be seen.
    GetSharedState().sound.current_bgm = 13;
    Open();
    EXPECT_EQ(music.calls, std::vector<std::string>{"stop 0"});
    EXPECT_EQ(GetSharedState().sound.current_bgm, 0);
}

TEST_F(SoundTestScreenTest, EachRowPlaysItsTrack) {
    // Indexed by row, with the track as value: row 0 plays 13 and row 7 plays 8. Each track from 0
    // to 15 occurs once.
    const int32_t expected[16] = {13, 0, 1, 2, 3, 4, 5, 8, 6, 7, 15, 12, 9, 10, 11, 14};
    SoundTestScreen* screen = Open();
    for (int32_t row = 0; row < 16; ++row) {
        screen->List().SetFocus(row);
        Sounds().clear();
        MenuInput::PressKey(kEnter);
        Frame();
        EXPECT_EQ(LastCall(), "play " + std::to_string(expected[row])) << row;
        EXPECT_EQ(Sounds(), std::vector<int32_t>{49});
        // The decision is taken back at once; otherwise the next row could not be played.
        EXPECT_FALSE(screen->List().IsDecided());
    }
    // Deciding the row that plays starts it again from the beginning.
    music.calls.clear();
    MenuInput::PressKey(kEnter);
    Frame();
    EXPECT_EQ(music.calls, std::vector<std::string>{"play 14"});
}

TEST_F(SoundTestScreenTest, XSpaceAndPadButtonOneStopWithoutClosing) {
    SoundTestScreen* screen = Open();
    struct Case {
        uint8_t key;
        uint32_t pad;
    };
    for (const Case c : {Case{kKeyX, 0}, Case{kSpace, 0}, Case{0, 1}}) {
        // Starts a track first, so that each key has something to stop. A pad value of 0 presses
        // nothing.
        MenuInput::PressKey(kEnter);
        Frame();
        music.calls.clear();
        if (c.key != 0) {
            MenuInput::PressKey(c.key);
        }
        MenuInput::PressPad(c.pad);
        Frame();
        EXPECT_EQ(music.calls, std::vector<std::string>{"stop 0"});
        EXPECT_EQ(GetSharedState().sound.current_bgm, 0);
        EXPECT_EQ(system.GetTop(), screen);
    }
}

TEST_F(SoundTestScreenTest, LeavingBringsBackTheTitleMusic) {
    Open();
    music.calls.clear();
    Sounds().clear();
    MenuInput::PressKey(kEscape);
    Frame();
    EXPECT_EQ(Sounds(), std::vector<int32_t>{50});
    // No other screen was pushed, so closing this one leaves the system empty.
    EXPECT_EQ(system.GetTop(), nullptr);
    EXPECT_EQ(music.calls, std::vector<std::string>{"play 13"});
    EXPECT_EQ(system.GetLastResult(), 0);
}

TEST_F(SoundTestScreenTest, ScrollMarksShowWhileRowsAreHidden) {
    SoundTestScreen* screen = Open();
    struct Case {
        int32_t focus;
        bool up;
        bool down;
    };
    // Order matters: coming up from 15, row 10 is still inside the last window and nothing is
    // hidden below. Reached from the top, it would be the lowest visible row with more beneath.
    for (const Case c : {Case{0, false, true}, Case{7, true, true}, Case{15, true, false},
                         Case{10, true, false}, Case{3, true, true}, Case{0, false, true}}) {
        screen->List().SetFocus(c.focus);
        EXPECT_EQ(screen->ShowsUpMark(), c.up) << c.focus;
        EXPECT_EQ(screen->ShowsDownMark(), c.down) << c.focus;
    }
}

TEST_F(SoundTestScreenTest, TheHelpLineFollowsThePad) {
    SoundTestScreen* screen = Open();
    g_pad = false;
    EXPECT_EQ(std::u16string(screen->HelpLine()), u"Enter: Play Space: Pause Esc: Back");
    g_pad = true;
    EXPECT_EQ(std::u16string(screen->HelpLine()), Id(1188));
    g_pad = false;
}

}  // namespace
