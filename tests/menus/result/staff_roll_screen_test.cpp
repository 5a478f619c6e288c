#include "menus/result/staff_roll_screen.h"

#include <gtest/gtest.h>

#include "tests/menus/menu_screen_fixture.h"

namespace {

using menutest::MenuInput;

constexpr uint32_t kPausePad = 128;

// The game beneath the roll, as far as the roll sees it. Like the in-game screen it
// detaches its roll when it unloads and forgets it when the roll goes first.
class FakeGame : public ScreenBase, public StaffRollOwner {
public:
    using ScreenBase::ScreenBase;

    void Update() override {
        if (++frame == endAtFrame) {
            alive = 0;  // the script's end of the game
        }
    }
    void Unload() override {
        ScreenBase::Unload();
        if (roll != nullptr) {
            roll->DetachOwner();
            roll = nullptr;
        }
    }
    float StaffRollFade() const override { return fade; }
    bool IsSkipAllowed() const override { return skipAllowed; }
    bool IsSkipRequested() const override { return skipRequested; }
    void RequestSkip() override { skipRequested = true; }
    void ForgetStaffRoll(StaffRollScreen* gone) override {
        EXPECT_EQ(gone, roll);
        roll = nullptr;
        ++forgotten;
    }

    StaffRollScreen* roll = nullptr;
    float fade = 0.0f;
    bool skipAllowed = false;
    bool skipRequested = false;
    int frame = 0;
    int endAtFrame = -1;
    int forgotten = 0;
};

class StaffRollScreenTest : public menustest::MenuScreenTest {
protected:
    // The game with its roll over it, both active.
    void Start() {
        game = new FakeGame(&system);
        system.PushScreen(game);
        Frame();
        game->roll = roll = new StaffRollScreen(&system, game);
        system.PushScreen(roll);
        Frame();
    }
    void RunRollTo(int32_t frame) {
        while (roll->Frame() < frame) {
            Frame();
        }
    }

    FakeGame* game = nullptr;
    StaffRollScreen* roll = nullptr;
};

TEST_F(StaffRollScreenTest, FadesInScrollsAndFadesOutOnItsFrames) {
    Start();
    struct Case {
        int32_t frame;
        float fade;
        int32_t scroll;
    };
    const Case cases[] = {
        {1, 1.0f - 1.0f / 90.0f, 0},
        {45, 0.5f, 0},
        {90, 0.0f, 0},
        {120, 0.0f, 0},
        {121, 0.0f, 1},
        {122, 0.0f, 3},
        {1120, 0.0f, 1596},
        {2120, 0.0f, 3192},
        {2150, 0.0f, 3192},
        {2195, 0.5f, 3192},
        {2240, 1.0f, 3192},
    };
    for (const Case& c : cases) {
        RunRollTo(c.frame);
        EXPECT_FLOAT_EQ(roll->Fade(), c.fade) << c.frame;
        EXPECT_EQ(roll->Scroll(), c.scroll) << c.frame;
    }
    EXPECT_EQ(system.GetTop(), roll);
    Frame();  // frame 2241
    EXPECT_EQ(system.GetTop(), game);
    // The roll told the game it went.
    EXPECT_EQ(game->forgotten, 1);
    EXPECT_EQ(game->roll, nullptr);
}

TEST_F(StaffRollScreenTest, CreditLinesEnterAndLeaveTheBand) {
    Start();
    // Line 1340 is the first to leave: visible up to a scroll of 71.
    EXPECT_EQ(roll->LineY(1340), 120);
    RunRollTo(120 + 45);  // scroll 71
    EXPECT_EQ(roll->Scroll(), 71);
    EXPECT_GE(roll->LineY(1340), StaffRollScreen::kBandTop);
    RunRollTo(120 + 46);  // scroll 73
    EXPECT_LT(roll->LineY(1340), StaffRollScreen::kBandTop);
    // Line 1474 enters once the scroll reaches 3145.
    RunRollTo(120 + 1970);  // scroll 3144
    EXPECT_EQ(roll->Scroll(), 3144);
    EXPECT_GT(roll->LineY(1474), StaffRollScreen::kBandBottom);
    RunRollTo(120 + 1971);  // scroll 3145
    EXPECT_EQ(roll->LineY(1474), StaffRollScreen::kBandBottom);
}

TEST_F(StaffRollScreenTest, TheTextDarkensWithTheRollsFadeAndTheGames) {
    Start();
    RunRollTo(45);
    game->fade = 0.25f;
    EXPECT_FLOAT_EQ(roll->TextDarkness(), 0.75f);
    game->fade = 0.75f;
    EXPECT_FLOAT_EQ(roll->TextDarkness(), 1.0f);
}

TEST_F(StaffRollScreenTest, ASkipIsAskedOnlyWhenTheGameAllowsItAndEndsOnceTheGameIsBlack) {
    Start();
    MenuInput::PressPad(kPausePad);
    Frame();
    EXPECT_FALSE(game->skipRequested);

    game->skipAllowed = true;
    MenuInput::PressPad(kPausePad);
    Frame();
    EXPECT_TRUE(game->skipRequested);
    game->fade = 0.5f;
    Frames(3);
    EXPECT_EQ(system.GetTop(), roll);
    game->fade = 1.0f;
    Frame();
    EXPECT_EQ(system.GetTop(), game);
}

// The game's script ends the game on the roll's last frame: the game goes first in that
// update, and the roll, updated after it, must not read it any more.
TEST_F(StaffRollScreenTest, TheGameEndingOnTheLastFrameDetachesTheRollFirst) {
    Start();
    RunRollTo(2239);
    game->endAtFrame = game->frame + 1;
    Frame();
    EXPECT_EQ(system.GetActiveHead(), nullptr);
    EXPECT_EQ(system.GetDeferredCount(), 0);
}

TEST_F(StaffRollScreenTest, ARollWithoutItsGameReadsTheGameAsBlack) {
    Start();
    RunRollTo(500);
    roll->DetachOwner();
    EXPECT_EQ(roll->Owner(), nullptr);
    EXPECT_FLOAT_EQ(roll->TextDarkness(), 1.0f);
    game->roll = nullptr;
    Frame();
    EXPECT_EQ(system.GetTop(), game);
    EXPECT_EQ(game->forgotten, 0);
}

}  // namespace
