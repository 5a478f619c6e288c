/*
 * Checks the chains of debug items built for the title screen and the in-game screen: their labels
 * and order, and what deciding on or adjusting them changes. A chain hangs on a ScreenBase, and a
 * DebugMenuHost is shown its first item and then driven by cursor moves, Decide, Adjust and Back.
 * Items are reached by position, so a new or moved item shifts the cursor steps as well as the
 * label lists. ReleaseOwners comes last because the items outlive the host.
 */
#include "game/debug/debug_chains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/debug/debug_edit_items.h"
#include "game/debug/debug_menu_host.h"
#include "game/debug/light_view_editor.h"
#include "game/field/light_set.h"
#include "game/script/interpreter.h"
#include "ui/debug_screen_item.h"
#include "ui/screen_base.h"
#include "ui/shared_state.h"

namespace {

// Follows `next` alone, so a container's children are not listed; they need a call of their own
// with FirstChild.
std::vector<std::u16string> Labels(const DebugScreenItem* first) {
    std::vector<std::u16string> labels;
    for (const DebugScreenItem* item = first; item != nullptr; item = item->next) {
        std::u16string label;
        item->GetLabel(label);
        labels.push_back(label);
    }
    return labels;
}

// Counts from 0 and gives null when the chain is too short.
DebugScreenItem* At(DebugScreenItem* first, int index) {
    while (first != nullptr && index-- > 0) {
        first = first->next;
    }
    return first;
}

TEST(TitleScreenDebugItems, TheFourItemsInOrder) {
    ScreenBase screen(nullptr);
    BuildTitleScreenDebugItems(screen);
    EXPECT_EQ(Labels(screen.GetDebugItems()),
              (std::vector<std::u16string>{u"デバッグ表示切替", u"イベントテスト",
                                           u"フィールド読み込み", u"サウンドテスト"}));
    // The pages they open.
    SharedState shared;
    DebugMenuHost host(&shared);
    host.Show(screen.GetDebugItems());
    const int32_t pages[] = {DebugMenuHost::kItemList, DebugMenuHost::kEventTest,
                             DebugMenuHost::kFieldLoad, DebugMenuHost::kSoundTest};
    // The first item leaves the host on the item list and the others open a page. Back restores
    // the list's cursor, so one step down reaches the next item.
    for (int32_t expected : pages) {
        host.Decide();
        EXPECT_EQ(host.GetPage(), expected);
        host.Back();
        host.MoveCursor(1);
    }
    host.ReleaseOwners();
}

// An in-game screen's worth of targets.
class ActionScreenDebugItemsTest : public ::testing::Test {
protected:
    ActionScreenDebugItemsTest() {
        lights.SetDefault();
        BuildActionScreenDebugItems(screen, {interpreter, flags, reload, hideBackground, aberration,
                                             noise, bloom, lights, lightView});
    }

    ScreenBase screen{nullptr};
    Interpreter interpreter;
    uint8_t flags[1024] = {};
    bool reload = false;
    bool hideBackground = false;
    // These three start opposite to what building sets, so a test can see that they were written.
    bool aberration = true;
    bool noise = true;
    bool bloom = false;
    LightSet lights;
    LightViewEditor lightView;
};

TEST_F(ActionScreenDebugItemsTest, TheChainAndTheEffectSettingsInOrder) {
    EXPECT_EQ(
        Labels(screen.GetDebugItems()),
        (std::vector<std::u16string>{u"デバッグ表示切替", u"イベントテスト", u"フィールド読み込み",
                                     u"変数操作", u"フラグ操作", u"フィールド再読み込み",
                                     u"背景非表示", u"エフェクト設定", u"ライト/視点操作"}));
    auto* effects = dynamic_cast<DebugContainerItem*>(At(screen.GetDebugItems(), 7));
    ASSERT_NE(effects, nullptr);
    EXPECT_EQ(Labels(effects->FirstChild()),
              (std::vector<std::u16string>{u"色収差", u"ノイズ", u"ブルーム", u"ディフューズ R",
                                           u"ディフューズ G", u"ディフューズ B", u"アンビエント R",
                                           u"アンビエント G", u"アンビエント B", u"ライト距離"}));
    // Building set the effect switches to their start.
    EXPECT_FALSE(aberration);
    EXPECT_FALSE(noise);
    EXPECT_TRUE(bloom);
}

TEST_F(ActionScreenDebugItemsTest, EachItemActsOnItsTarget) {
    SharedState shared;
    DebugMenuHost host(&shared);
    host.Show(screen.GetDebugItems());

    // The moves add up to positions 3, 4, 5, 6 and 8, then back to 7. Variables and flags open
    // pages and need a Back; the others act on the spot.
    host.MoveCursor(3);
    host.Decide();
    EXPECT_EQ(host.GetVariables(), &interpreter);
    host.Back();
    host.MoveCursor(1);
    host.Decide();
    EXPECT_EQ(host.GetFlags(), flags);
    EXPECT_EQ(host.GetFlagCount(), 1024);
    host.Back();
    host.MoveCursor(1);
    host.Decide();
    EXPECT_TRUE(reload);
    host.MoveCursor(1);
    host.Adjust(1);
    EXPECT_TRUE(hideBackground);
    host.MoveCursor(2);
    host.Decide();
    EXPECT_TRUE(lightView.IsOn());

    // Into the effect settings.
    host.MoveCursor(-1);
    host.Decide();
    ASSERT_EQ(host.Depth(), 2);
    // Pointers into the record show the values after each edit. The starting values are copied
    // because the edits overwrite them.
    const float* diffuse = lights.records[LightSet::kMotionBeam].v[0];
    const float* ambient = lights.records[LightSet::kMotionBeam].v[1];
    const float diffuseG = diffuse[1];
    const float ambientB = ambient[2];
    host.Adjust(1);
    EXPECT_TRUE(aberration);
    host.MoveCursor(1);
    host.Adjust(1);
    EXPECT_TRUE(noise);
    host.MoveCursor(1);
    host.Adjust(-1);
    EXPECT_FALSE(bloom);
    host.MoveCursor(2);  // diffuse G, steps of 8
    host.Adjust(1);
    EXPECT_FLOAT_EQ(diffuse[1], std::min(diffuseG + 8.0f / 255.0f, 1.0f));
    host.MoveCursor(4);  // ambient B, steps of 1
    host.Adjust(1);
    EXPECT_FLOAT_EQ(ambient[2], std::min(ambientB + 1.0f / 255.0f, 1.0f));
    // The distance goes from 60 to 61, and 1 / (61 * 200 - 200) is 1 / 12000.
    host.MoveCursor(1);  // the distance
    host.Adjust(1);
    EXPECT_FLOAT_EQ(lights.records[LightSet::kMotionBeam].v[5][0], 1.0f / 12000.0f);
    host.ReleaseOwners();
}

}  // namespace
