/*
 * Scripts presses on the key configuration screen and checks which button or key each of five
 * actions holds afterwards. A test sets the record's entries, opens the screen, moves the focus,
 * presses and runs a frame, then reads the record and the recorded sounds, where 48 marks a press
 * taken and 50 one refused. The fake pad answer decides which half of the entries a capture may
 * change.
 */
#include "menus/options/key_config_screen.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/menus/menu_screen_fixture.h"

namespace {

using menutest::MenuInput;

constexpr uint8_t kEnter = 0x1C, kEscape = 0x01, kUp = 0xC8, kDown = 0xD0, kLeft = 0xCB;

// FakePad takes no arguments, so its answer is kept here; Open sets it before building the screen.
bool g_pad = false;
bool FakePad() {
    return g_pad;
}

class KeyConfigScreenTest : public menustest::MenuScreenTest {
protected:
    // The frame after the push makes the screen active, and clearing the sounds leaves only those
    // of the test's own presses.
    KeyConfigScreen* Open(bool pad) {
        g_pad = pad;
        auto* screen = new KeyConfigScreen(&system, FakePad);
        system.PushScreen(screen);
        Frame();
        Sounds().clear();
        return screen;
    }
    // Pad masks sit in entries 0 to 4 and key codes in 11 to 15, both in row order.
    std::array<int32_t, 5> PadActions() const {
        const auto& e = system.GetSaveData()->inputConfig.entries;
        return {e[0], e[1], e[2], e[3], e[4]};
    }
    std::array<int32_t, 5> KeyActions() const {
        const auto& e = system.GetSaveData()->inputConfig.entries;
        return {e[11], e[12], e[13], e[14], e[15]};
    }
};

// The new button and the old one trade places: with examine on 2 and lamp on 4, pressing 4 on row
// 0 gives examine 4 and lamp 2. When no action holds the new button, as with 16 on row 4, the old
// 32 is dropped.
TEST_F(KeyConfigScreenTest, APadButtonGoesToTheFocusedActionAndTheOldOneToItsFormerHolder) {
    struct Case {
        int32_t row;
        uint32_t pressed;
        std::array<int32_t, 5> expected;
    };
    // Defaults: examine 2, lamp 4, menu 1, item 8, run 32.
    const Case cases[] = {
        {0, 4, {4, 2, 1, 8, 32}},
        {4, 16, {2, 4, 1, 8, 16}},
        {2, 1, {2, 4, 1, 8, 32}},
        {1, 32, {2, 32, 1, 8, 4}},
        // Of two buttons in one frame the later of 2, 4, 1, 8, 16, 32 counts.
        {3, 32 | 2, {2, 4, 1, 32, 8}},
        {0, 1 | 8, {8, 4, 1, 2, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " mask " << c.pressed);
        // The record outlives each case, so the defaults must come back before the next one.
        Record().SetDefaultKeys();
        KeyConfigScreen* screen = Open(true);
        screen->List().SetFocus(c.row);
        MenuInput::PressPad(c.pressed);
        Frame();
        EXPECT_EQ(PadActions(), c.expected);
        // A pad button that is also the decide button is refused on the action row first.
        const std::vector<int32_t> sounds =
            (c.pressed & 2) != 0 ? std::vector<int32_t>{50, 48} : std::vector<int32_t>{48};
        EXPECT_EQ(Sounds(), sounds);
        EXPECT_EQ(KeyActions(), (std::array<int32_t, 5>{44, 45, 46, 30, 57}));
        screen->alive = 0;
        Frame();
    }
}

// Codes are stored as pressed, so Z is 0x2C, or 44. On row 4, 0x2E (46) goes to run, and the menu
// action that held it gets run's 57.
TEST_F(KeyConfigScreenTest, AKeyGoesToTheFocusedActionAndTheOldOneToItsFormerHolder) {
    struct Case {
        int32_t row;
        std::vector<uint8_t> pressed;
        std::array<int32_t, 5> expected;
    };
    // Defaults: Z, X, C, A, Space.
    const Case cases[] = {
        {1, {0x2C}, {45, 44, 46, 30, 57}},
        {0, {0x10}, {0x10, 45, 46, 30, 57}},
        {4, {0x2E}, {44, 45, 57, 30, 0x2E}},
        // The first assignable key of the table wins: Q before W, whatever the order.
        {3, {0x11, 0x10}, {44, 45, 46, 0x10, 57}},
        // The keys of a Japanese keyboard are assignable.
        {0, {0x90}, {0x90, 45, 46, 30, 57}},
        {0, {0x91}, {0x91, 45, 46, 30, 57}},
        {2, {0x92}, {44, 45, 0x92, 30, 57}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row);
        Record().SetDefaultKeys();
        KeyConfigScreen* screen = Open(false);
        screen->List().SetFocus(c.row);
        for (const uint8_t key : c.pressed) {
            MenuInput::PressKey(key);
        }
        Frame();
        EXPECT_EQ(KeyActions(), c.expected);
        EXPECT_EQ(Sounds(), std::vector<int32_t>{48});
        EXPECT_EQ(PadActions(), (std::array<int32_t, 5>{2, 4, 1, 8, 32}));
        screen->alive = 0;
        Frame();
    }
}

TEST_F(KeyConfigScreenTest, EscapeEnterAndTheArrowsAssignNothing) {
    KeyConfigScreen* screen = Open(false);
    // 0xCD is the right arrow; the braces give it the type of the others, which the deduced list
    // needs.
    for (const uint8_t key : {kEscape, kEnter, kUp, kDown, kLeft, uint8_t{0xCD}}) {
        MenuInput::PressKey(key);
        Frame();
    }
    EXPECT_EQ(KeyActions(), (std::array<int32_t, 5>{44, 45, 46, 30, 57}));
    // Enter is refused on the action row; nothing was captured.
    EXPECT_EQ(Sounds(), std::vector<int32_t>{50});
    // The cancel key does not leave either.
    EXPECT_EQ(system.GetTop(), screen);
}

TEST_F(KeyConfigScreenTest, WithAPadKeysAreNotCapturedAndWithoutOneButtonsAreNot) {
    KeyConfigScreen* withPad = Open(true);
    MenuInput::PressKey(0x10);
    Frame();
    EXPECT_EQ(KeyActions()[0], 44);
    EXPECT_TRUE(Sounds().empty());
    // Both screens share g_pad, so the first is closed before the answer changes.
    withPad->alive = 0;
    Frame();

    Open(false);
    MenuInput::PressPad(8);
    Frame();
    EXPECT_EQ(PadActions()[0], 2);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(KeyConfigScreenTest, TheDefaultRowRestoresEntriesUpToSixteenOnly) {
    // Marks each entry with its own number, so one that the reset leaves alone still reads 1000 +
    // i.
    auto& entries = Record().inputConfig.entries;
    for (int32_t i = 0; i < InputConfig::kEntryCount; ++i) {
        entries[i] = 1000 + i;
    }
    KeyConfigScreen* screen = Open(false);
    screen->List().SetFocus(KeyConfigScreen::kDefaultRow);
    MenuInput::PressKey(kEnter);
    Frame();
    // A capture on the default row is still heard.
    const int frames = FramesUntil([&] { return entries[0] == 2; });
    // FramesUntil gives -1 when its limit runs out, so a positive count means the reset happened.
    EXPECT_GT(frames, 0);
    for (int32_t i = 0; i < InputConfig::kDefaultedEntries; ++i) {
        EXPECT_EQ(entries[i], InputConfig::kDefaults[i]) << i;
    }
    for (int32_t i = InputConfig::kDefaultedEntries; i < InputConfig::kEntryCount; ++i) {
        EXPECT_EQ(entries[i], 1000 + i) << i;
    }
    EXPECT_FALSE(screen->List().IsDecided());
    EXPECT_EQ(system.GetTop(), screen);
}

TEST_F(KeyConfigScreenTest, OnlyTheBackRowCloses) {
    KeyConfigScreen* screen = Open(false);
    screen->List().SetFocus(KeyConfigScreen::kBackRow);
    MenuInput::PressKey(kEnter);
    Frame();
    EXPECT_GT(FramesUntil([&] { return system.GetTop() == nullptr; }), 0);
    EXPECT_EQ(system.GetLastResult(), 0);
}

// Masks without a cell of their own, such as 64, give cell 0, which is also the cell of mask 2.
// Codes outside the key table, such as -1 and 300, give image 0, the first key's own picture, so a
// 0 does not tell an unknown code from a known one.
TEST(KeyConfigTables, PicturesOfButtonsAndKeys) {
    const std::pair<int32_t, int32_t> cells[] = {{2, 0},  {4, 1},  {1, 2},  {8, 3},
                                                 {16, 4}, {32, 5}, {64, 0}, {0, 0}};
    for (const auto& [mask, cell] : cells) {
        EXPECT_EQ(PadButtonCell(mask), cell) << mask;
    }
    const std::pair<int32_t, int32_t> images[] = {
        {0x10, 5},  {0x27, 24}, {0x2C, 25}, {0x34, 33}, {0x92, 34}, {0x2B, 37},
        {0x90, 38}, {0x1A, 40}, {0x91, 43}, {0x35, 44}, {0x39, 47}, {0x01, 0},
        {0x1C, 0},  {0xC8, 0},  {0x00, 0},  {0x02, 0},  {-1, 0},    {300, 0}};
    for (const auto& [code, image] : images) {
        EXPECT_EQ(KeyImageOf(code), image) << code;
    }
    // A key's image is its index, so a key inserted in the middle shifts the picture of those
    // after it.
    for (int32_t i = 0; i < kAssignableKeyCount; ++i) {
        EXPECT_EQ(kAssignableKeys[i].image, i);
    }
}

}  // namespace
