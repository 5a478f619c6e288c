/*
 * Exercises the list items that draw a pane or a key item row: highlight timing, decide delay and
 * sound, caption, hit area and enabled state. Some tests drive an item directly through Update;
 * others put it in a SelectList and decide through the list, as the sound and the delay show up
 * there. Sounds are read from the recorder that the MenuInput member installs, and the hit areas
 * come from the kit's part table, which must be built before items use it.
 */
#include "ui/widgets/select_list_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/ui/widgets/menu_test_support.h"
#include "ui/text/text_table.h"
#include "ui/widgets/select_list.h"

namespace {

using menutest::MenuInput;
using menutest::Sounds;

class PaneTest : public ::testing::Test {
protected:
    void SetUp() override { kit.BuildPartTable(); }
    MenuInput input;
    CommonUi kit;
};

// Ten updates bring the fade to 1. The pulse takes 40 frames, so its phase is back at 0.5 after
// them, and the lowest alpha seen on the way is about 0.7. Fading out also takes ten: nine still
// leave a rest.
TEST_F(PaneTest, TheHighlightBreathesOnceFadedInAndFadesOutInTenFrames) {
    SelectListItemPaneA pane(1, &kit, 0x803, 0x805, {}, u"Yes", 0x111);
    pane.SetFocused(true);
    for (int i = 0; i < 10; ++i) {
        pane.Update();
    }
    EXPECT_FLOAT_EQ(pane.FocusFade(), 1.0f);
    float lowest = 1.0f;
    for (int i = 0; i < 40; ++i) {
        pane.Update();
        lowest = std::min(lowest, pane.HighlightAlpha());
    }
    EXPECT_NEAR(lowest, 0.7f, 0.02f);
    EXPECT_NEAR(pane.PulsePhase(), 0.5f, 1e-4f);  // a whole cycle after 40 more frames
    pane.SetFocused(false);
    for (int i = 0; i < 9; ++i) {
        pane.Update();
    }
    EXPECT_GT(pane.FocusFade(), 0.0f);
    pane.Update();
    EXPECT_NEAR(pane.FocusFade(), 0.0f, 1e-5f);
}

TEST_F(PaneTest, DecideDelayAndSoundFollowTheSpecialFlag) {
    struct Case {
        bool special;
        int delay;
        int32_t sound;
    };
    for (const Case& c : {Case{false, 10, 49}, Case{true, 30, 47}}) {
        SelectList list;
        list.Init(nullptr, 0);
        list.AddItem(new SelectListItemPaneA(5, &kit, 0x803, 0x805, {}, c.special));
        list.SetFocus(0);
        Sounds().clear();
        list.Decide();
        EXPECT_EQ(Sounds(), (std::vector<int32_t>{c.sound}));
        int updates = 0;
        // The limit of 100 keeps a list that never finishes from hanging the test. Only the false
        // results are counted, so a delay of 10 means nine of them and true on the tenth call,
        // hence the + 1.
        while (!list.Update() && updates < 100) {
            ++updates;
        }
        EXPECT_EQ(updates + 1, c.delay) << c.special;
        EXPECT_EQ(list.GetResult(), 5);
    }
}

TEST_F(PaneTest, TheCaptionIsCutAt255UnitsAndTakesTheUiColour) {
    const std::u16string longCaption(400, u'c');
    SelectListItemPaneA pane(1, &kit, 0x803, 0x805, {}, longCaption.c_str(), 0);
    EXPECT_EQ(std::u16string(pane.Caption()).size(), 255u);
    EXPECT_EQ(pane.captionColour[0], 194);
    EXPECT_EQ(pane.captionColour[1], 181);
    EXPECT_EQ(pane.captionColour[2], 159);
    EXPECT_EQ(pane.DecideDelay(), 10);
}

TEST_F(PaneTest, HitTestUsesTheHighlightPartsRectangle) {
    SelectListItemPaneA pane(1, &kit, 0x803, 0x805, {}, u"Yes", 0x111);
    // 0x805: centre (124, 144), 67.2 x 32.
    EXPECT_TRUE(pane.HitTest({124, 144}, {}));
    // The area spans 124 +- 33.6 by 144 +- 16, so x runs from 90.4 to 157.6 and y from 128 to 160.
    // This point lies just inside the corner; 159 across and 161 down are just outside.
    EXPECT_TRUE(pane.HitTest({157, 159}, {}));
    EXPECT_FALSE(pane.HitTest({159, 144}, {}));
    EXPECT_FALSE(pane.HitTest({124, 161}, {}));
    EXPECT_TRUE(pane.HitTest({124, 154}, {0, 10}));  // the origin moves the area
}

TEST_F(PaneTest, AKeyItemRowFollowsTheOwnedFlag) {
    TextTable texts;
    // The rows read this array through the pointer at each Update. Setting a flag later has no
    // effect on a row until the list is updated again.
    uint8_t owned[32] = {};
    SelectList list;
    list.Init(nullptr, 0);
    list.AddItem(new SelectListKeyItem(&kit, &texts, owned, 32, 3, {0, 0}));
    list.AddItem(new SelectListKeyItem(&kit, &texts, owned, 32, 99, {0, 40}));
    list.SetFocus(0);
    list.Update();
    EXPECT_FALSE(list.FocusedItem()->IsEnabled());
    Sounds().clear();
    list.Decide();
    EXPECT_FALSE(list.IsDecided());
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{50}));
    owned[3] = 1;
    list.Update();
    EXPECT_TRUE(list.FocusedItem()->IsEnabled());
    list.SetFocus(1);
    list.Update();
    EXPECT_FALSE(list.FocusedItem()->IsEnabled());  // a number beyond the flags
    // 0x729 is 208 x 24 around (140, 88); the row moves it.
    EXPECT_TRUE(list.FocusedItem()->HitTest({140, 128}, {}));
    EXPECT_FALSE(list.FocusedItem()->HitTest({140, 88}, {}));
}

}  // namespace
