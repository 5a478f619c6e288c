/*
 * Takes the result screen from its opening frame to the title that follows it, checking what it
 * does to the shared record, the achievements and the two save files. Opening it settles the best
 * time and the unlocks at once; the files are written only after the player decides, in the state
 * order fade in, waiting, saving, fade out. The title is a stub recognised by its tag, and unlock
 * numbers go to a static list that has to be emptied between cases.
 */
#include "menus/result/result_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "menus/result/ending_list_screen.h"
#include "menus/save_data/save_files.h"
#include "render/render_context.h"
#include "tests/menus/menu_screen_fixture.h"
#include "tests/menus/save_data/save_data_fixture.h"

namespace {

using menustest::Id;
using menustest::StubScreen;
using menutest::MenuInput;

constexpr uint8_t kEnter = 0x1C;
constexpr int32_t kTitleTag = 77;

// The list outlives each test, so the fixture's constructor clears it and the achievements test
// clears it again for each case.
std::vector<int32_t>& Unlocked() {
    static std::vector<int32_t> numbers;
    return numbers;
}
void RecordUnlock(int32_t number) {
    Unlocked().push_back(number);
}

class ResultScreenTest : public menustest::MenuScreenTest {
protected:
    ResultScreenTest() { Unlocked().clear(); }

    // Runs a single frame and no Drain, so the best time and unlocks are already decided while the
    // screen has not yet begun to fade in.
    ResultScreen* Open(int32_t ending, uint32_t ms, int32_t percent) {
        auto* screen = new ResultScreen(
            &system, ending, ms, percent, [this] { return new StubScreen(&system, kTitleTag); },
            RecordUnlock);
        system.PushScreen(screen);
        Frame();
        return screen;
    }
    // Loaded, faded in and waiting for the player.
    ResultScreen* OpenWaiting(int32_t ending, uint32_t ms) {
        ResultScreen* screen = Open(ending, ms, 50);
        EXPECT_GT(FramesUntil([&] { return screen->State() == ResultScreen::kWaiting; }), 0);
        return screen;
    }
    bool TitleOnTop() const {
        auto* stub = Top<StubScreen>();
        return stub != nullptr && stub->tag == kTitleTag;
    }
};

TEST_F(ResultScreenTest, ABestTimeIsKeptOnlyWhenBeatenOrNotYetSet) {
    struct Case {
        int32_t stored;
        uint32_t clear;
        bool newBest;
        int32_t kept;
    };
    // A stored 0 means no time yet, so any clear replaces it, while an equal time is not a new
    // best. A clear of 0 ms beats 1 and is stored as 0, which then reads as not set.
    const Case cases[] = {
        {0, 5000, true, 5000},     {6000, 5000, true, 5000}, {5000, 5000, false, 5000},
        {4000, 5000, false, 4000}, {1, 0, true, 0},
    };
    for (const Case& c : cases) {
        Record().bestTimes = {0, 0, c.stored, 0};
        ResultScreen* screen = Open(2, c.clear, 0);
        EXPECT_EQ(screen->IsNewBest(), c.newBest) << c.stored << " " << c.clear;
        EXPECT_EQ(Record().bestTimes[2], c.kept);
        // Open leaves loading unfinished, so Drain comes before the frame that removes the screen.
        screen->alive = 0;
        Drain();
        Frame();
    }
}

TEST_F(ResultScreenTest, AchievementsOfAResult) {
    struct Case {
        std::array<int32_t, 4> before;
        int32_t ending;
        int32_t percent;
        std::vector<int32_t> unlocked;
    };
    // The order is fixed: 0 for any result, 2 + ending for a valid ending, 1 from 100 percent up,
    // and 6 once all four endings have a time. In the second case ending 2 fills the last gap,
    // giving 0, 4, 6, and 99 percent earns no 1. The fourth case unlocks again although its times
    // were already complete.
    const Case cases[] = {
        {{0, 0, 0, 0}, 0, 50, {0, 2}},
        {{10, 20, 0, 40}, 2, 99, {0, 4, 6}},
        {{0, 0, 0, 0}, 3, 100, {0, 5, 1}},
        {{10, 20, 30, 40}, 1, 120, {0, 3, 1, 6}},
        // An ending from a bad script keeps no time and unlocks nothing of its own.
        {{0, 0, 0, 0}, 7, 0, {0}},
        {{0, 0, 0, 0}, -1, 0, {0}},
    };
    for (const Case& c : cases) {
        Record().bestTimes = c.before;
        Unlocked().clear();
        ResultScreen* screen = Open(c.ending, 1000, c.percent);
        EXPECT_EQ(Unlocked(), c.unlocked) << "ending " << c.ending;
        // Neither 7 nor -1 is an index into the four times, so the array must come through
        // unchanged.
        if (c.ending < 0 || c.ending > 3) {
            EXPECT_EQ(Record().bestTimes, c.before);
        }
        screen->alive = 0;
        Drain();
        Frame();
    }
}

TEST_F(ResultScreenTest, ClearTimesShowHoursAndMinutes) {
    // 3725000 ms is 1 h 2 min 5 s, and the seconds are dropped, not rounded. This screen pads the
    // hour with a space, the ending list with a zero.
    EXPECT_EQ(ResultScreen::ClearTimeText(3725000), u" 1:02");
    EXPECT_EQ(EndingListScreen::BestTimeText(3725000), u"01:02");
    EXPECT_EQ(ResultScreen::ClearTimeText(59999), u" 0:00");
    EXPECT_EQ(ResultScreen::ClearTimeText(36000000 + 59 * 60000), u"10:59");
    EXPECT_EQ(EndingListScreen::BestTimeText(60000), u"00:01");
}

TEST_F(ResultScreenTest, TheScreenShowsTheUpperScreenAloneUntilItGoes) {
    GetRenderContext().twoScreen = 1;
    ResultScreen* screen = Open(0, 1000, 0);
    EXPECT_EQ(GetRenderContext().twoScreen, 0);
    screen->alive = 0;
    Drain();
    Frame();
    EXPECT_EQ(GetRenderContext().twoScreen, 1);
}

TEST_F(ResultScreenTest, GoingOnGivesUpTheContinueSaveWritesBothFilesAndStartsTheTitle) {
    // Both slots start with a stamp, so the test can tell clearing the continue slot from clearing
    // the whole list.
    Record().summaries[kContinueSlot].stamp = 1;
    Record().summaries[3].stamp = 2612170905u;
    ResultScreen* screen = Open(1, 3725000, 80);
    // The decide key means nothing before the picture has faded in.
    MenuInput::PressKey(kEnter);
    Drain();
    Frame();
    EXPECT_EQ(screen->State(), ResultScreen::kFadeIn);
    // 1 - 50 × 0.02 in f32 is still above 0: the fade takes one frame more.
    EXPECT_EQ(FramesUntil([&] { return screen->State() == ResultScreen::kWaiting; }), 50);
    // An exact comparison: the fade has to end on 0 itself, not on the small remainder.
    EXPECT_EQ(screen->Fade(), 0.0f);

    MenuInput::PressKey(kEnter);
    Frame();
    EXPECT_EQ(screen->State(), ResultScreen::kSaving);
    // The stamp is cleared in memory on the deciding frame, before the list is written, so the
    // file carries the cleared slot.
    EXPECT_EQ(Record().summaries[kContinueSlot].stamp, 0u);
    Frame();
    EXPECT_EQ(TopMessage(), Id(1213));

    EXPECT_GT(FramesUntil([&] { return screen->State() == ResultScreen::kFadeOut; }), 0);
    EXPECT_EQ(screen->SlotListResult(), 0);
    EXPECT_EQ(screen->SystemResult(), 0);
    // Each of the two writes pauses for 300 steps.
    EXPECT_EQ(pauseSteps, 600u);
    const savetest::Bytes list = savetest::ReadFile(File("savelist"));
    ASSERT_EQ(list.size(), kSlotListBytes);
    // Slot rows are 128 bytes each after an 8-byte head and begin with the stamp, so slot 3 is
    // read at 392.
    EXPECT_EQ(savetest::GetU32(list, 8 + 128 * kContinueSlot), 0u);
    EXPECT_EQ(savetest::GetU32(list, 8 + 128 * 3), 2612170905u);
    const savetest::Bytes settings = savetest::ReadFile(File("system"));
    ASSERT_EQ(settings.size(), kSystemBytes);
    // The times follow a 4-byte version, which puts ending 1 at offset 8.
    EXPECT_EQ(savetest::GetU32(settings, 4 + 4 * 1), 3725000u);

    EXPECT_GT(FramesUntil([&] { return TitleOnTop(); }), 0);
    EXPECT_EQ(system.GetActiveHead(), system.GetTop());
}

TEST_F(ResultScreenTest, AFailedSlotListStillWritesTheBestTimeReportsAndGoesOn) {
    menustest::FailingWrites full("savelist");
    UseFileSystem(&full);
    ResultScreen* screen = OpenWaiting(0, 4000);
    MenuInput::PressKey(kEnter);
    Frame();
    // Waits for any message other than the progress one, so a wrong error text fails the next
    // check by its id.
    EXPECT_GT(FramesUntil([&] { return !TopMessage().empty() && TopMessage() != Id(1213); }), 0);
    EXPECT_EQ(TopMessage(), Id(1211));
    EXPECT_NE(screen->SlotListResult(), 0);
    EXPECT_EQ(screen->SystemResult(), 0);
    const savetest::Bytes settings = savetest::ReadFile(File("system"));
    ASSERT_EQ(settings.size(), kSystemBytes);
    EXPECT_EQ(savetest::GetU32(settings, 4), 4000u);

    // The player confirms the box; the screen then fades out into the title.
    Frames(5);
    // Without a key the error box holds the screen in the saving state.
    EXPECT_EQ(screen->State(), ResultScreen::kSaving);
    MenuInput::PressKey(kEnter);
    Frame();
    EXPECT_GT(FramesUntil([&] { return TitleOnTop(); }), 0);
}

}  // namespace
