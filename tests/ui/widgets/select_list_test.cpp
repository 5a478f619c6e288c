/*
 * Drives a SelectList made of plain 40-unit rows through pad, key and touch state and checks
 * focus, decision, scrolling and sounds. A test sets the published input for one frame, calls
 * Input or TouchInput once for that frame, and then reads the list. Input state and the sound
 * record are global, so the MenuInput member clears them before and after each test. In the sound
 * checks, 48 goes with a move of the focus, 49 with a decision and 50 with a refusal or cancel.
 */
#include "ui/widgets/select_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/widgets/menu_test_support.h"

namespace {

using menutest::MenuInput;
using menutest::RowItem;
using menutest::Sounds;

// Indices into the keyboard state arrays that HoldKey and PressKey write to.
constexpr uint8_t kKeyUp = 0xC8, kKeyDown = 0xD0, kKeyLeft = 0xCB, kKeyRight = 0xCD;
constexpr uint8_t kEnter = 28, kEscape = 1;

class SelectListTest : public ::testing::Test {
protected:
    // Item i returns 100 + i, so a result tells which row was decided. The sounds are cleared
    // last, so nothing from the setup is counted in a test.
    void Build(int count, int mode = 0, int focus = 0) {
        list.Init(nullptr, mode);
        for (int i = 0; i < count; ++i) {
            list.AddItem(new RowItem(100 + i));
        }
        list.SetFocus(focus);
        Sounds().clear();
    }
    // Walks the list from its head; i must be below the count given to Build. The cast holds
    // because Build adds nothing but RowItems.
    RowItem* Item(int i) {
        SelectListItem* item = list.Head();
        for (int k = 0; k < i; ++k) {
            item = item->next;
        }
        return static_cast<RowItem*>(item);
    }

    MenuInput input;
    SelectList list;
};

// A held direction moves at once, pauses until frame 16 and then repeats every 2 frames. Four
// moves in 20 frames take the focus from 0 to 4. One frame without the direction resets the
// counter, so the next press moves at once again.
TEST_F(SelectListTest, HoldingMovesOnFrames1And16ThenEverySecondFrame) {
    Build(30);
    std::vector<int> moves;
    for (int frame = 1; frame <= 20; ++frame) {
        MenuInput::Clear();
        MenuInput::HoldPad(kPadDown);
        const int before = list.Focus();
        list.Input(true, true, true);
        if (list.Focus() != before) {
            moves.push_back(frame);
        }
    }
    EXPECT_EQ(moves, (std::vector<int>{1, 16, 18, 20}));
    EXPECT_EQ(list.Focus(), 4);
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{48, 48, 48, 48}));
    MenuInput::Clear();
    list.Input(true, true, true);
    EXPECT_EQ(list.RepeatCounter(), 0);
}

TEST_F(SelectListTest, DirectionsAndWrapAround) {
    struct Case {
        const char* name;
        int mode, count, focus;
        uint32_t pad;
        std::vector<uint8_t> keys;
        // Passed as the first two arguments of Input. The stick flag also governs the arrow keys:
        // with it off, the held down arrow is ignored and the D-pad's up moves from 2 to 1.
        bool dpad, stick;
        int expected;
    };
    const Case cases[] = {
        {"down wraps to the first", 0, 5, 4, kPadDown, {}, true, true, 0},
        {"up wraps to the last", 0, 5, 0, kPadUp, {}, true, true, 4},
        {"up beats down", 0, 5, 2, kPadUp | kPadDown, {}, true, true, 1},
        {"right beats left", 1, 5, 2, kPadLeft | kPadRight, {}, true, true, 3},
        {"an arrow beats the pad the other way", 0, 5, 2, kPadUp, {kKeyDown}, true, true, 3},
        {"the stick counts too", 0, 5, 2, kPadLeftStickUp, {}, false, true, 1},
        {"arrows off: pad only", 0, 5, 2, kPadUp, {kKeyDown}, true, false, 1},
        {"the D-pad off", 0, 5, 2, kPadDown, {}, false, true, 2},
        {"horizontal arrows", 1, 5, 2, 0, {kKeyLeft}, true, true, 1},
        {"horizontal ignores up and down", 1, 5, 2, kPadDown, {kKeyUp}, true, true, 2},
        {"another mode does not move", 2, 5, 2, kPadDown, {}, true, true, 2},
        {"right key in a vertical list", 0, 5, 2, 0, {kKeyRight}, true, true, 2},
    };
    for (const Case& c : cases) {
        // Rebuilding must also restart the hold counter. Otherwise the second case would count as
        // frame 2 of a long hold and not move.
        Build(c.count, c.mode, c.focus);
        MenuInput::Clear();
        MenuInput::HoldPad(c.pad);
        for (uint8_t key : c.keys) {
            MenuInput::HoldKey(key);
        }
        list.Input(c.dpad, c.stick, true);
        EXPECT_EQ(list.Focus(), c.expected) << c.name;
    }
}

TEST_F(SelectListTest, AnEmptyListNeverMoves) {
    Build(0);
    MenuInput::HoldPad(kPadDown);
    list.Input(true, true, true);
    EXPECT_EQ(list.Focus(), -1);
    EXPECT_TRUE(Sounds().empty());
}

// A RowItem counts as decided at once, so the first Update already returns true. ResetDecision has
// to clear both the list and the item, or the item would stay decided.
TEST_F(SelectListTest, DecideEndsOnceTheItemIsDecided) {
    Build(3, 0, 1);
    MenuInput::PressKey(kEnter);
    list.Input(true, true, true);
    EXPECT_TRUE(list.IsDecided());
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{49}));
    EXPECT_TRUE(list.Update());
    EXPECT_EQ(list.GetResult(), 101);
    list.ResetDecision();
    EXPECT_FALSE(list.IsDecided());
    EXPECT_FALSE(Item(1)->IsDecided());
}

// With the third argument false, the decide press is passed over and the held direction still
// moves the focus from 1 to 2 in the same call.
TEST_F(SelectListTest, DecideNotAllowedFallsThroughToCancelAndMovement) {
    Build(3, 0, 1);
    list.cancelAllowed = 1;
    list.cancelResult = 7;
    MenuInput::PressPad(0x2);
    MenuInput::HoldPad(kPadDown);
    list.Input(true, true, false);
    EXPECT_FALSE(list.IsDecided());
    EXPECT_EQ(list.Focus(), 2);
    // Removes the held direction too, so the next Input sees the cancel key alone.
    MenuInput::Clear();
    MenuInput::PressKey(kEscape);
    list.Input(true, true, false);
    EXPECT_TRUE(list.IsCancelled());
    EXPECT_TRUE(list.Update());
    EXPECT_EQ(list.GetResult(), 7);
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{48, 50}));
}

// The list allows cancelling only once cancelAllowed is set, and this test leaves it as Build
// does.
TEST_F(SelectListTest, CancelWithoutPermissionDoesNothing) {
    Build(3);
    MenuInput::PressPad(0x4);
    list.Input(true, true, true);
    EXPECT_FALSE(list.IsCancelled());
}

TEST_F(SelectListTest, ADisabledItemRefusesWithSound50) {
    Build(3, 0, 0);
    Item(0)->SetEnabled(false);
    MenuInput::PressPad(0x2);
    list.Input(true, true, true);
    EXPECT_FALSE(list.IsDecided());
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{50}));
}

// Every key is marked as pressed, so any index inside the table would report true, Enter included;
// a configured key replaces the default one.
TEST_F(SelectListTest, ConfiguredKeysOutsideTheTableAreNeverPressed) {
    Build(3);
    int32_t config[32] = {};
    config[kInputConfigDecideKey] = 300;
    config[kInputConfigCancelKey] = -1;
    SetMenuInputConfig(config);
    g_keyboardState.publishedPressed.fill(0x80);
    EXPECT_FALSE(IsMenuDecidePressed());
    EXPECT_FALSE(IsMenuCancelPressed());
    // Changed without another SetMenuInputConfig call: the list's input code reads the array
    // through the pointer, so it sees the new key at once.
    config[kInputConfigDecideKey] = 57;
    EXPECT_TRUE(IsMenuDecidePressed());
}

// The tap is judged on the frame of the release. With rows of 40, y 90 lies in row 2 (80 to 120).
// The first tap only moves the focus there; the second finds the row focused and decides it.
TEST_F(SelectListTest, ATapFocusesARowAndASecondTapDecidesIt) {
    Build(4, 0, 0);
    // A touch of 9 frames (began + 8 held) with 8 units of travel on row 2.
    MenuInput::TouchBegin(50, 90);
    list.TouchInput(true);
    list.visibleRows = 4;
    list.rowHeight = 40.0f;
    for (int i = 0; i < 8; ++i) {
        MenuInput::TouchHold(50, 90, i < 4 ? -1.0f : 1.0f);  // 8 units of travel, back
        list.TouchInput(true);
    }
    MenuInput::TouchRelease();
    list.TouchInput(true);
    EXPECT_EQ(list.Focus(), 2);
    EXPECT_FALSE(list.IsDecided());
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{48}));
    MenuInput::TouchBegin(50, 95);
    list.TouchInput(true);
    MenuInput::TouchHold(50, 95, 0.0f);
    list.TouchInput(true);
    MenuInput::TouchRelease();
    list.TouchInput(true);
    EXPECT_TRUE(list.IsDecided());
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{48, 49}));
}

// The finger stays down for 11 frames without moving, so length alone rules out the tap; otherwise
// the focus would go to row 2.
TEST_F(SelectListTest, ALongTouchIsNoTap) {
    Build(4, 0, 0);
    MenuInput::TouchBegin(50, 90);
    list.TouchInput(true);
    for (int i = 0; i < 10; ++i) {
        MenuInput::TouchHold(50, 90, 0.0f);
        list.TouchInput(true);
    }
    MenuInput::TouchRelease();
    list.TouchInput(true);
    EXPECT_EQ(list.Focus(), 0);
}

// Ten rows with four visible leave 6 * 40 = 240 units to scroll. Thirty frames of -20 add up to
// -600 but stop at -240, and the way back stops at 0.
TEST_F(SelectListTest, DraggingIsClampedAndSnapsToTheNearestRow) {
    Build(10, 0, 0);
    list.visibleRows = 4;
    list.rowHeight = 40.0f;
    MenuInput::TouchBegin(50, 100);
    list.TouchInput(true);
    for (int i = 0; i < 30; ++i) {
        MenuInput::TouchHold(50, 100, -20.0f);
        list.TouchInput(true);
    }
    EXPECT_TRUE(list.IsDragging());
    EXPECT_EQ(list.ScrollOffset(), -240.0f);
    for (int i = 0; i < 30; ++i) {
        MenuInput::TouchHold(50, 100, 20.0f);
        list.TouchInput(true);
    }
    EXPECT_EQ(list.ScrollOffset(), 0.0f);
    MenuInput::TouchHold(50, 100, -70.0f);
    list.TouchInput(true);
    MenuInput::TouchRelease();
    list.TouchInput(true);
    EXPECT_FALSE(list.IsDragging());
    // 70 / 40 = 1.75 rounds to row 2. The offset itself is still -70 here; the release only picks
    // the row to settle on.
    EXPECT_EQ(list.firstRow, 2);
    EXPECT_EQ(list.Focus(), 0);  // too much travel for a tap
    list.Update();
    // Each Update goes a fifth of the way to the target of -80: -56 - 16 = -72.
    EXPECT_FLOAT_EQ(list.ScrollOffset(), 0.8f * -70.0f + 0.2f * -80.0f);
}

// Scrolling goes just far enough: focus 7 needs rows 4 to 7, focus 1 makes row 1 the first. Index
// 10 is past the last row, so the list has no focus, yet the flag of the item focused before is
// left set.
TEST_F(SelectListTest, FocusScrollsIntoView) {
    Build(10, 0, 0);
    list.visibleRows = 4;
    list.firstRow = 2;
    list.SetFocus(7);
    EXPECT_EQ(list.firstRow, 4);
    list.SetFocus(1);
    EXPECT_EQ(list.firstRow, 1);
    list.SetFocus(10);
    EXPECT_EQ(list.Focus(), -1);
    EXPECT_EQ(list.FocusedItem(), nullptr);
    EXPECT_TRUE(Item(1)->IsFocused());  // keeps its own flag
}

// Items without the focus must be updated too, exactly once per call.
TEST_F(SelectListTest, UpdateRunsEveryItem) {
    Build(3);
    list.Update();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Item(i)->updates, 1);
    }
}

}  // namespace
