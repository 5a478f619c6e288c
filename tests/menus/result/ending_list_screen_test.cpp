/*
 * Drives the ending list one frame at a time with simulated keys and pad bits, and reads back its
 * cursor, its typed description, the sounds it asked for and the top of the screen stack. Open
 * does the shared set-up: it stores the best times, pushes the screen, lets its loading finish and
 * empties the sound log. Each test therefore starts from a screen that answers input, except the
 * one that leaves the loading out on purpose.
 */
#include "menus/result/ending_list_screen.h"

#include <gtest/gtest.h>

#include <array>

#include "runtime/input_devices.h"
#include "runtime/input_state.h"
#include "tests/menus/menu_screen_fixture.h"

namespace {

using menutest::MenuInput;

constexpr uint8_t kKeyLeft = 0xCB, kKeyRight = 0xCD, kEscape = 0x01;

class EndingListScreenTest : public menustest::MenuScreenTest {
protected:
    // The times go into the record before the screen is built, because they decide the opening
    // cursor. Input counts only after Drain has finished the load, and clearing the sounds last
    // lets tests compare the whole log.
    EndingListScreen* Open(std::array<int32_t, 4> best) {
        Record().bestTimes = best;
        auto* screen = new EndingListScreen(&system);
        system.PushScreen(screen);
        Frame();
        Drain();
        Frame();
        Sounds().clear();
        return screen;
    }
};

TEST_F(EndingListScreenTest, OpensOnTheFirstEndingReached) {
    // The cursor starts at the first non-zero time, so {0, 0, 5, 7} gives 2; with no time at all
    // it falls back to 0.
    const std::pair<std::array<int32_t, 4>, int32_t> cases[] = {
        {{0, 0, 0, 0}, 0}, {{0, 0, 5, 7}, 2}, {{0, 0, 0, 9}, 3}, {{1, 2, 3, 4}, 0}};
    for (const auto& [best, cursor] : cases) {
        EndingListScreen* screen = Open(best);
        EXPECT_EQ(screen->Cursor(), cursor);
        // The description of that ending is typing out ("1308" + cursor, four characters).
        EXPECT_EQ(screen->Description().TotalCharacters(), 4);
        // The system is shared by all cases, so this screen has to go before the next one opens.
        screen->alive = 0;
        Frame();
    }
}

TEST_F(EndingListScreenTest, LeftAndRightGoRoundTheFourAndRestartTheDescription) {
    EndingListScreen* screen = Open({0, 5, 0, 0});
    Frames(3);
    EXPECT_GT(screen->Description().ShownCharacters(), 0);
    struct Step {
        uint8_t key;
        uint32_t pad;
        int32_t cursor;
    };
    // From 1 the cursor runs 2, 3, 0, 3, 2, 3, 2, 3. It also stops on endings whose time is 0, so
    // a locked ending can be selected.
    const Step steps[] = {
        {kKeyRight, 0, 2},
        {kKeyRight, 0, 3},
        {kKeyRight, 0, 0},
        {kKeyLeft, 0, 3},
        {0, kPadLeft, 2},
        {0, kPadRight, 3},
        {0, kPadLeftStickLeft, 2},
        // Right wins over everything else pressed in the same frame.
        {kKeyRight, kPadLeft, 3},
    };
    for (const Step& s : steps) {
        if (s.key != 0) {
            MenuInput::PressKey(s.key);
        }
        MenuInput::PressPad(s.pad);
        Frame();
        EXPECT_EQ(screen->Cursor(), s.cursor);
    }
    // One sound 48 for each of the eight moves, wrapping ones included.
    EXPECT_EQ(Sounds(), std::vector<int32_t>(8, 48));
    // The description started again on the last move and has typed one character since.
    EXPECT_EQ(screen->Description().ShownCharacters(), 1);
}

TEST_F(EndingListScreenTest, NothingAnswersBeforeThePictureIsLoaded) {
    auto* screen = new EndingListScreen(&system);
    system.PushScreen(screen);
    // Without a Drain the load stays pending, so neither the move nor the cancel may act or sound.
    MenuInput::PressKey(kKeyRight);
    Frame();
    MenuInput::PressKey(kEscape);
    Frame();
    EXPECT_EQ(screen->Cursor(), 0);
    EXPECT_EQ(system.GetTop(), screen);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(EndingListScreenTest, CancelLeaves) {
    for (const bool pad : {false, true}) {
        Open({1, 0, 0, 0});
        if (pad) {
            MenuInput::PressPad(0x4);
        } else {
            MenuInput::PressKey(kEscape);
        }
        Frame();
        EXPECT_EQ(Sounds(), std::vector<int32_t>{50});
        EXPECT_EQ(system.GetTop(), nullptr);
    }
}

}  // namespace
