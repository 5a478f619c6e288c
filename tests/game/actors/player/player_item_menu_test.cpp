// The player with the game's item dialog: using the selected item takes it out of its slot
// and selects the next of its kind, throwing uses up the thrown slot only once it flies, and
// the menu input opens the panel.

#include <gtest/gtest.h>

#include "game/actors/player/player_item_menu.h"
#include "game/actors/player/player_object.h"
#include "tests/game/inventory/item_dialog_fixture.h"
#include "tests/game/support/scenario_input.h"
#include "tests/game/support/scenario_world.h"

namespace {

class PlayerItemMenuTest : public itemtest::ItemDialogTest {
protected:
    void SetUp() override {
        ItemDialogTest::SetUp();
        PlayerLinks links;
        links.itemMenu = &menu;
        links.flatSounds = &sounds;
        player.SetLinks(links);
        player.PlayAnimeIndex(0);
    }

    ItemDialogForPlayer menu{dialog};
    scenario::SoundLog sounds;
    PlayerObject player;
};

TEST_F(PlayerItemMenuTest, AHealTakesItsSlotAndSelectsTheNextOfItsKind) {
    SetSlots({2, 3, 2, -1, -1, -1});
    OpenPanel();
    SelectSlot(0);
    player.SetHitPoints(300);
    player.UseItem();
    EXPECT_EQ(player.HitPoints(), 1000);
    EXPECT_EQ(CurrentSlots(), (itemtest::Slots{-1, 3, 2, -1, -1, -1}));
    EXPECT_EQ(dialog.SelectedSlot(), 2);
    EXPECT_EQ(sounds.Indexes(), std::vector<int32_t>{83});
    // The last one: nothing of its kind is left to select.
    player.SetHitPoints(10);
    player.PlayAnimeIndex(0);
    player.UseItem();
    EXPECT_EQ(player.HitPoints(), 1000);
    EXPECT_EQ(CurrentSlots(), (itemtest::Slots{-1, 3, -1, -1, -1, -1}));
}

TEST_F(PlayerItemMenuTest, AThrowKeepsTheItemUntilItFlies) {
    SetSlots({-1, 1, -1, -1, -1, -1});
    OpenPanel();
    SelectSlot(1);
    player.UseItem();
    EXPECT_EQ(player.GetMode(), PlayerObject::kModeThrow);
    EXPECT_EQ(player.ThrowSlot(), 1);
    EXPECT_EQ(dialog.SlotItem(1), 1) << "still carried while the throw winds up";
}

TEST_F(PlayerItemMenuTest, TheMenuInputOpensThePanel) {
    scenario::InputTimeline timeline;
    timeline.Append(1, "Menu");
    EXPECT_TRUE(menu.IsFullyClosed());
    player.Input(timeline.Next());
    EXPECT_TRUE(dialog.IsPanelOpen());
    EXPECT_EQ(dialog.HasTabFocus(), false);
    Frame();
    EXPECT_FALSE(menu.IsFullyClosed()) << "fading in";
    EXPECT_EQ(sounds.Count(49), 1);
}

}  // namespace
