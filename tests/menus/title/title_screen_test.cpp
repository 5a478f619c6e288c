// The title screen on a screen system of its own: the menu it builds from the save data, its
// fades, and the screens it hands over to.
#include "menus/title/title_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "menus/game_flow/game_screen.h"
#include "menus/options/option_screen.h"
#include "menus/result/ending_list_screen.h"
#include "menus/save_data/common_data.h"
#include "menus/save_slots/save_slot_screen.h"
#include "menus/sound_test/sound_test_screen.h"
#include "runtime/loader_queue.h"
#include "tests/support/pool_environment.h"
#include "tests/ui/widgets/menu_test_support.h"
#include "ui/screen_system.h"
#include "ui/shared_state.h"

// Rows read as {result, label, highlight, offset} in failures.
void PrintTo(const TitleScreen::RowPlan& r, std::ostream* out) {
    *out << "{" << r.result << ", " << r.labelPart << ", " << r.highlightPart << ", " << r.offsetY
         << (r.special ? ", special}" : "}");
}

namespace {

// gtest needs its environments registered before the tests run, so this happens while globals are
// initialised. gtest takes ownership of the object.
const auto* const kPoolEnvironment = ::testing::AddGlobalTestEnvironment(
    new testsupport::PoolEnvironment(testsupport::PoolEnvironment::Archives::kManaged));

using menutest::MenuInput;
using Row = TitleScreen::RowPlan;

constexpr uint8_t kKeyEnter = 28;
constexpr uint8_t kKeyEscape = 1;
constexpr uint8_t kKeyDown = 0xD0;

// New game, load and options are always planned. A continue save adds row 1 and takes the focus,
// one cleared ending adds row 4, and all four add row 5. Without the continue row, those after new
// game move by -24 to close the gap.
TEST(TitleMenu, TheRowsFollowTheSaveData) {
    struct Case {
        const char* name;
        bool continueSave;
        int cleared;
        std::vector<Row> rows;
        int32_t focus;
    };
    // Label and highlight parts follow from the result: result 2 has label 2 + 8 = 10 and
    // highlight 2 + 1 = 3. New game alone is special.
    const Row newGame{0, 8, 1, 0.0f, true};
    const Row continueRow{1, 9, 2, 0.0f, false};
    const Case cases[] = {
        {"no save data",
         false,
         0,
         {newGame, {2, 10, 3, -24.0f, false}, {3, 11, 4, -24.0f, false}},
         0},
        {"a continue save",
         true,
         0,
         {newGame, continueRow, {2, 10, 3, 0.0f, false}, {3, 11, 4, 0.0f, false}},
         1},
        {"one ending",
         false,
         1,
         {newGame, {2, 10, 3, -24.0f, false}, {3, 11, 4, -24.0f, false}, {4, 12, 5, -24.0f, false}},
         0},
        {"three endings",
         true,
         3,
         {newGame,
          continueRow,
          {2, 10, 3, 0.0f, false},
          {3, 11, 4, 0.0f, false},
          {4, 12, 5, 0.0f, false}},
         1},
        {"all four endings",
         false,
         4,
         {newGame,
          {2, 10, 3, -24.0f, false},
          {3, 11, 4, -24.0f, false},
          {4, 12, 5, -24.0f, false},
          {5, 13, 6, -24.0f, false}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommonData data;
        data.Reset();
        data.summaries[kContinueSlot].stamp = c.continueSave ? 1 : 0;
        // Any cleared ending counts, not only the first ones.
        for (int i = 0; i < c.cleared; ++i) {
            // Fills from the last ending backwards: with one cleared, index 3 gets 60000 and the
            // rest stay 0. A nonzero time is what marks an ending as cleared.
            data.bestTimes[static_cast<size_t>(kEndingCount - 1 - i)] = 60000 + i;
        }
        // Starts at a value no row has, so a plan that fails to set the focus is noticed.
        int32_t focus = -1;
        EXPECT_EQ(TitleScreen::PlanRows(&data, &focus), c.rows);
        EXPECT_EQ(focus, c.focus);
    }
    int32_t focus = -1;
    // Without any save data the menu is the same as with an empty record: three rows and the focus
    // on new game.
    EXPECT_EQ(TitleScreen::PlanRows(nullptr, &focus).size(), 3u);
    EXPECT_EQ(focus, 0);
}

class TitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        system_.SetSaveData(std::make_unique<CommonData>());
        system_.Init(GetMemoryPool(MemoryPool::Main));
        system_.GetCommonUi().BuildPartTable();
    }
    void TearDown() override {
        // A screen that is still pending in one round becomes active in the update, so closing is
        // repeated over several frames to catch it too.
        for (int frame = 0; frame < 5; ++frame) {
            system_.CloseAllScreens();
            Frame();
        }
        EXPECT_TRUE(system_.GetActiveScreens().empty());
        EXPECT_EQ(system_.GetPendingHead(), nullptr);
        // What the game's shutdown releases.
        system_.GetCommonUi().Release();
        system_.GetTextDrawer().Clear();
        system_.ForgetPool();
    }

    void Frame() {
        // Keys are cleared after the update, so a press lasts one frame and a test has to repeat
        // it to hold it. The loader is pumped last, so that loads requested by this update can be
        // finished before the next.
        system_.Update();
        MenuInput::Clear();
        GetLoaderQueue().Pump();
    }
    // Pushes the title and runs until it is ready; it then has had one update.
    TitleScreen* Open() {
        auto* title = new TitleScreen(&system_);
        system_.PushScreen(title);
        // Bounded, so a title that doesn't get ready fails the check below instead of hanging the
        // test.
        for (int i = 0; i < 10 && title->ready == 0; ++i) {
            Frame();
        }
        EXPECT_EQ(title->ready, 1);
        return title;
    }
    // Frames until the fade is 0.
    int FadeIn(TitleScreen* title) {
        int frames = 0;
        while (title->Fade() > 0.0f && frames < 100) {
            Frame();
            ++frames;
        }
        return frames;
    }
    // Null when the top screen is not a game, which the callers test before they use it.
    const GameScreen* TopGame() const { return dynamic_cast<const GameScreen*>(system_.GetTop()); }

    ScreenSystem system_;
    MenuInput input_;
};

TEST_F(TitleTest, InputWaitsForTheFadeInAndTheCancelKeyDoesNothing) {
    TitleScreen* title = Open();
    // The one update that Open leaves behind has already taken a step: 1 - 0.05 = 0.95. From there
    // 19 steps remain.
    EXPECT_FLOAT_EQ(title->Fade(), 0.95f);
    // Decide and down during the fade-in are not heard.
    for (int frame = 0; frame < 5; ++frame) {
        // Pressed anew in each round because Frame clears the input.
        MenuInput::PressKey(kKeyEnter);
        MenuInput::HoldKey(kKeyDown);
        Frame();
    }
    EXPECT_EQ(title->Selection(), TitleScreen::kNewGame);
    EXPECT_EQ(title->Chosen(), -1);
    EXPECT_TRUE(menutest::Sounds().empty());
    // Twenty steps of 0.05 in all.
    EXPECT_EQ(5 + FadeIn(title), 19);
    EXPECT_FLOAT_EQ(title->LogoAlpha(), 0.015f);
    MenuInput::PressKey(kKeyEscape);
    // Forty frames leave room for a delayed reaction to the key, not just one in the next update.
    for (int frame = 0; frame < 40; ++frame) {
        Frame();
    }
    EXPECT_EQ(system_.GetTop(), title);
    EXPECT_EQ(title->Chosen(), -1);
    EXPECT_TRUE(menutest::Sounds().empty());
}

TEST_F(TitleTest, NewGameFadesToBlackForFiftyOneFramesThenHandsOverToTheGame) {
    TitleScreen* title = Open();
    FadeIn(title);
    MenuInput::PressKey(kKeyEnter);
    Frame();
    EXPECT_EQ(menutest::Sounds(), std::vector<int32_t>{47});
    // The special pane flashes for its delay before the list reports the decision.
    int frames = 0;
    // The limit keeps a decision that isn't reported from looping forever; the assertion after the
    // loop then fails.
    while (title->Chosen() == -1 && frames < 100) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(title->Chosen(), TitleScreen::kNewGame);
    EXPECT_TRUE(title->FadingOut());
    // The track number is already 0 when the fade to black begins, not once the game takes over.
    EXPECT_EQ(GetSharedState().sound.current_bgm, 0);
    // 0.02 at a time in f32: the fifty-first step reaches 1.0, and the update after it hands
    // over.
    int fading = 0;
    while (system_.GetTop() == title && fading < 100) {
        Frame();
        ++fading;
    }
    EXPECT_EQ(fading, 51);
    // The title is gone, but the game it pushed needs this update to become the top screen.
    Frame();
    const GameScreen* game = TopGame();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->Slot(), ActionScreen::kNewGameSlot);
    EXPECT_STREQ(game->ScriptName(), "field4b");
    EXPECT_STREQ(game->ScriptArgument(), "opening");
    EXPECT_TRUE(game->IsNewGame());
    // The game stands alone: the title was closed and not left beneath it.
    EXPECT_EQ(system_.GetActiveScreens().size(), 1u);
}

TEST_F(TitleTest, ContinueResumesTheAutomaticSave) {
    // Any nonzero stamp makes the continue row appear, and the title then starts with it selected.
    system_.GetSaveData()->summaries[kContinueSlot].stamp = 1;
    TitleScreen* title = Open();
    EXPECT_EQ(title->Selection(), TitleScreen::kContinue);
    FadeIn(title);
    // The pad button decides just as Enter does in the new game test.
    MenuInput::PressPad(0x2);
    // One loop covers both the wait for the decision and the fade that follows, so its limit is
    // well above the 51 frames of the fade.
    for (int frame = 0; frame < 100 && system_.GetTop() == title; ++frame) {
        Frame();
    }
    Frame();
    const GameScreen* game = TopGame();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->Slot(), kContinueSlot);
    EXPECT_STREQ(game->ScriptName(), "");
    EXPECT_FALSE(game->IsNewGame());
}

TEST_F(TitleTest, ASubScreenOpensOnTopAndTheMenuAnswersAgainWhenItCloses) {
    struct Case {
        int32_t row;
        const char* screen;
        bool (*is)(const ScreenBase*);
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Case.
    const Case cases[] = {
        {TitleScreen::kLoad, "save slots",
         [](const ScreenBase* s) { return dynamic_cast<const SaveSlotScreen*>(s) != nullptr; }},
        {TitleScreen::kOptions, "options",
         [](const ScreenBase* s) { return dynamic_cast<const OptionScreen*>(s) != nullptr; }},
        {TitleScreen::kEndings, "ending list",
         [](const ScreenBase* s) { return dynamic_cast<const EndingListScreen*>(s) != nullptr; }},
        {TitleScreen::kSoundTest, "sound test",
         [](const ScreenBase* s) { return dynamic_cast<const SoundTestScreen*>(s) != nullptr; }},
    };
    // Four nonzero times clear all the endings, which puts both the ending list and the sound test
    // in the menu.
    system_.GetSaveData()->bestTimes = {1, 2, 3, 4};
    TitleScreen* title = Open();
    FadeIn(title);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        // Each step holds the key for one frame and leaves the next without it, so the following
        // step counts as a new press. Eight steps are more than the menu has rows.
        for (int step = 0; step < 8 && title->Selection() != c.row; ++step) {
            MenuInput::HoldKey(kKeyDown);
            Frame();
            Frame();
        }
        ASSERT_EQ(title->Selection(), c.row);
        // Twice: the decision was reset when the first sub-screen closed.
        for (int round = 0; round < 2; ++round) {
            MenuInput::PressKey(kKeyEnter);
            ScreenBase* opened = nullptr;
            for (int frame = 0; frame < 40 && opened == nullptr; ++frame) {
                Frame();
                // The new screen is caught while still pending, before it has had an update, so
                // its type is checked before it can react to anything.
                opened = system_.GetPendingHead();
            }
            ASSERT_NE(opened, nullptr) << "round " << round;
            EXPECT_TRUE(c.is(opened));
            Frame();
            EXPECT_EQ(system_.GetTop(), opened);
            // Its input is its own now; the title keeps its place beneath it.
            MenuInput::PressKey(kKeyEnter);
            Frame();
            EXPECT_EQ(title->Chosen(), -1);
            // Closes the sub-screen from outside, without relying on its own keys. After the next
            // frame `opened` must not be used any more.
            opened->alive = 0;
            Frame();
            EXPECT_EQ(system_.GetTop(), title);
        }
    }
    EXPECT_EQ(title->Chosen(), -1);
    // Opening a sub-screen takes neither the fade nor the hand-over that new game and continue go
    // through.
    EXPECT_FALSE(title->FadingOut());
}

}  // namespace
