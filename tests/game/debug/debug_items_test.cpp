/*
 * Tests the debug menu's items apart from the ready-made chains. The edit items write straight
 * into the float, bool or light record they were given, so the checks read the target as well as
 * what the item shows. Page items and containers work through the DebugMenuHost that owns them:
 * Decide makes an item open its page or list its children, and ReleaseOwners clears the owner
 * again. Some chains are linked by hand from objects the test itself holds, and those links are
 * cut at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/debug/debug_edit_items.h"
#include "game/debug/debug_menu_host.h"
#include "game/debug/debug_page_items.h"
#include "game/debug/debug_screen_actions.h"
#include "game/debug/light_view_editor.h"
#include "game/field/light_set.h"
#include "game/script/interpreter.h"
#include "ui/screen_base.h"
#include "ui/shared_state.h"

namespace {

// Row of a light record that the distance edit works on: it changes the first value, and the
// second stays at 1 / 1024.
constexpr int kAttenuation = 5;

TEST(DebugLightParamEdit, StepsAndAmountsStayWithinZeroAndOne) {
    // StepUp and StepDown use the step given to the constructor; Add and Sub use the amount, which
    // is why step cases leave it at 0.
    enum class Op { StepUp, StepDown, Add, Sub };
    struct Case {
        float start;
        uint8_t step;
        Op op;
        int32_t amount;
        float expected;
    };
    // Steps and amounts are in 255ths. 0.99 + 16 / 255 is about 1.053 and stops at 1; 4 / 255 - 8
    // / 255 would be negative and stops at 0.
    const Case cases[] = {
        // 250/255 + 8/255 would pass 1: it stops at exactly 255/255.
        {250.0f / 255.0f, 8, Op::StepUp, 0, 1.0f},
        {1.0f, 8, Op::StepUp, 0, 1.0f},
        {0.5f, 1, Op::StepUp, 0, 0.5f + 1.0f / 255.0f},
        {4.0f / 255.0f, 8, Op::StepDown, 0, 0.0f},
        {0.0f, 8, Op::StepDown, 0, 0.0f},
        {0.5f, 8, Op::Add, 16, 0.5f + 16.0f / 255.0f},
        {0.99f, 8, Op::Add, 16, 1.0f},
        {10.0f / 255.0f, 8, Op::Sub, 16, 0.0f},
        {0.5f, 8, Op::Sub, 16, 0.5f - 16.0f / 255.0f},
    };
    for (const Case& c : cases) {
        LightSet lights;
        float value = c.start;
        DebugLightParamEdit edit(&lights, u"ディフューズ R", &value, c.step);
        switch (c.op) {
            case Op::StepUp:
                edit.StepUp();
                break;
            case Op::StepDown:
                edit.StepDown();
                break;
            case Op::Add:
                edit.AddValue(c.amount);
                break;
            case Op::Sub:
                edit.SubValue(c.amount);
                break;
        }
        EXPECT_FLOAT_EQ(value, c.expected) << c.start << " op " << int(c.op);
        // EXPECT_FLOAT_EQ allows a few units in the last place, so the limits are checked exactly
        // as well.
        EXPECT_LE(value, 1.0f);
        EXPECT_GE(value, 0.0f);
    }
}

TEST(DebugLightParamEdit, ShowsTheChannelAsAByte) {
    struct Case {
        float value;
        int32_t shown;
    };
    // The value is cut, not rounded: 0.5 * 255 = 127.5 shows 127. Values beyond 0 to 1 show the
    // nearer end, and NaN shows 0. 128 / 255 still has to come back as 128, though cutting a
    // product slightly below it would give 127.
    const Case cases[] = {{0.0f, 0},
                          {1.0f, 255},
                          {0.5f, 127},
                          {-1.0f, 0},
                          {7.0f, 255},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {128.0f / 255.0f, 128}};
    for (const Case& c : cases) {
        float value = c.value;
        // Showing a value needs no light set, so null will do here.
        DebugLightParamEdit edit(nullptr, u"x", &value, 1);
        EXPECT_EQ(edit.GetValue(), c.shown) << c.value;
        EXPECT_TRUE(edit.IsEditable());
    }
}

TEST(DebugLightRangeEdit, TheDistanceStaysWithinTwoAndTwoHundredAndSetsTheBeam) {
    LightSet lights;
    lights.SetDefault();
    const float before = lights.records[LightSet::kMotionBeam].v[kAttenuation][0];
    DebugLightRangeEdit edit(&lights);
    // Nothing is written until a step.
    EXPECT_EQ(edit.GetValue(), 60);
    EXPECT_EQ(lights.records[LightSet::kMotionBeam].v[kAttenuation][0], before);

    // The value written is 1 / (distance * 200 - 200), so 61 gives 1 / 12000.
    edit.StepUp();
    EXPECT_EQ(edit.GetValue(), 61);
    EXPECT_FLOAT_EQ(lights.records[LightSet::kMotionBeam].v[kAttenuation][0],
                    1.0f / (61.0f * 200.0f - 200.0f));
    EXPECT_EQ(lights.records[LightSet::kMotionBeam].v[kAttenuation][1], 1.0f / 1024.0f);
    // The glow is not the editor's.
    EXPECT_FLOAT_EQ(lights.records[LightSet::kMotionGlow].v[kAttenuation][0], 1.0f / 12000.0f);

    // The top is 139 steps away from 61, and the bottom 198 from there, so 300 steps push well
    // past either limit. At 200 the divisor is 40000 - 200 = 39800.
    for (int i = 0; i < 300; ++i) {
        edit.StepUp();
    }
    EXPECT_EQ(edit.GetValue(), 200);
    EXPECT_FLOAT_EQ(lights.records[LightSet::kMotionBeam].v[kAttenuation][0], 1.0f / 39800.0f);

    // The distance stops at 2, where the attenuation is still finite (1 would divide by 0).
    for (int i = 0; i < 300; ++i) {
        edit.StepDown();
    }
    EXPECT_EQ(edit.GetValue(), 2);
    EXPECT_EQ(edit.GetDistance(), 2.0f);
    const float atTwo = lights.records[LightSet::kMotionBeam].v[kAttenuation][0];
    EXPECT_TRUE(std::isfinite(atTwo));
    EXPECT_FLOAT_EQ(atTwo, 1.0f / 200.0f);
}

TEST(DebugFlagSwitchItem, EveryStepAndAmountTogglesAndTheValueReadsOnOrOff) {
    bool value = false;
    DebugFlagSwitchItem item(u"色収差", &value);
    // The size of an amount doesn't count: adding or taking 16 flips the switch once, just as a
    // step does.
    const std::vector<std::function<void()>> ops = {
        [&] { item.StepUp(); }, [&] { item.StepDown(); }, [&] { item.AddValue(16); },
        [&] { item.SubValue(16); }};
    std::u16string text;
    for (const auto& op : ops) {
        const bool before = value;
        op();
        EXPECT_NE(value, before);
        item.GetValueText(text);
        EXPECT_EQ(text, value ? u"ON" : u"OFF");
    }
    item.GetLabel(text);
    EXPECT_EQ(text, u"色収差");
    EXPECT_FALSE(item.IsEditable());

    // Labels longer than the item keeps are cut.
    const std::u16string longLabel(400, u'x');
    DebugFlagSwitchItem cut(longLabel.c_str(), &value);
    cut.GetLabel(text);
    EXPECT_EQ(text.size(), kDebugLabelUnits);
}

// Notes its deletion in a shared log.
class LoggedItem : public DebugScreenItem {
public:
    // The log is borrowed and has to outlive the item, since the destructor writes to it.
    LoggedItem(std::vector<std::string>* log, std::string name)
        : log_(log), name_(std::move(name)) {}
    ~LoggedItem() override { log_->push_back(name_); }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

class LoggedContainer final : public DebugContainerItem {
public:
    explicit LoggedContainer(std::vector<std::string>* log)
        : DebugContainerItem(u"エフェクト設定"), log_(log) {}
    // Runs before the base class destructor, so the children's names can only stand ahead of this
    // one if they were released before the container was deleted.
    ~LoggedContainer() override { log_->push_back("container"); }

private:
    std::vector<std::string>* log_;
};

TEST(DebugContainerItem, TheScreenReleasesTheChildrenFirstThenTheContainer) {
    // Declared outside the block, so that it is still there when the items and the screen are
    // destroyed.
    std::vector<std::string> log;
    {
        ScreenBase screen(nullptr);
        auto* container = new LoggedContainer(&log);
        container->AddChild(new LoggedItem(&log, "a"));
        container->AddChild(new LoggedItem(&log, "b"));
        container->AddChild(new LoggedItem(&log, "c"));
        EXPECT_EQ(container->ChildCount(), 3);
        screen.AddDebugItem(container);
        screen.AddDebugItem(new LoggedItem(&log, "after"));
        // Unload does the deleting. The screen's destructor at the end of the block must not
        // delete again, or names would show twice in the log.
        screen.Unload();
        EXPECT_EQ(screen.GetDebugItems(), nullptr);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "container", "after"}));
}

TEST(DebugContainerItem, SelectListsTheChildrenOnlyWhenThereAreSome) {
    DebugMenuHost host(nullptr);
    DebugContainerItem empty(u"empty");
    DebugContainerItem full(u"full");
    bool a = false, b = false;
    full.AddChild(new DebugFlagSwitchItem(u"a", &a));
    full.AddChild(new DebugFlagSwitchItem(u"b", &b));
    empty.next = &full;
    host.Show(&empty);

    // Deciding on a container without children changes nothing, and the depth stays 1.
    host.Decide();
    EXPECT_EQ(host.Depth(), 1);
    EXPECT_EQ(host.GetChildren(), nullptr);

    host.MoveCursor(1);
    host.Decide();
    EXPECT_EQ(host.Depth(), 2);
    EXPECT_EQ(host.GetChildren(), full.FirstChild());
    EXPECT_EQ(host.GetChildCount(), 2);
    EXPECT_EQ(host.RowCount(), 2);
    EXPECT_EQ(host.GetCursor(), 0);
    host.ReleaseOwners();
    // `full` is declared later and so destroyed first; the link is cut before it would point at a
    // dead object.
    empty.next = nullptr;
}

TEST(DebugPageItems, SelectOpensTheirPageAtTheTopAndNeedsAnOwner) {
    Interpreter interpreter;
    uint8_t flags[1024] = {};
    SharedState shared;
    struct Case {
        std::unique_ptr<DebugScreenItem> item;
        int32_t page;
    };
    Case cases[6];
    cases[0] = {std::make_unique<DebugFieldPageItem>(), DebugMenuHost::kFieldLoad};
    cases[1] = {std::make_unique<DebugVarPageItem>(&interpreter), DebugMenuHost::kVariables};
    cases[2] = {std::make_unique<DebugFlagPageItem>(flags, 1024), DebugMenuHost::kFlags};
    cases[3] = {std::make_unique<DebugSoundPageItem>(), DebugMenuHost::kSoundTest};
    cases[4] = {std::make_unique<DebugEventListPageItem>(), DebugMenuHost::kEventTest};
    // This container is empty, so the host stays on the item list with its cursor at 1.
    cases[5] = {std::make_unique<DebugContainerItem>(u"c"), DebugMenuHost::kItemList};
    for (Case& c : cases) {
        // Without an owner, Select has nothing to act on and does nothing.
        ASSERT_EQ(c.item->owner, nullptr);
        c.item->Select();

        DebugMenuHost host(&shared);
        DebugScreenItem other;
        // `other` stands in front so that the cursor is at 1 before Decide; a page that opens at
        // the top then shows 0.
        other.next = c.item.get();
        host.Show(&other);
        host.MoveCursor(1);
        EXPECT_EQ(c.item->owner, &host);
        host.Decide();
        EXPECT_EQ(host.GetPage(), c.page);
        EXPECT_EQ(host.GetCursor(), c.page == DebugMenuHost::kItemList ? 1 : 0);
        host.ReleaseOwners();
        EXPECT_EQ(c.item->owner, nullptr);
        // The item belongs to the unique_ptr in `cases`, so the link is dropped before `other`
        // goes.
        other.next = nullptr;
    }
}

TEST(DebugPageItems, ThePagesGetTheBlocksOfTheirItems) {
    Interpreter interpreter;
    uint8_t flags[1024] = {};
    DebugVarPageItem vars(&interpreter);
    DebugFlagPageItem flagPage(flags, 1024);
    vars.next = &flagPage;
    DebugMenuHost host(nullptr);
    host.Show(&vars);
    // RowCount follows the open page: one row for each global variable here, one for each flag
    // below.
    host.Decide();
    EXPECT_EQ(host.GetVariables(), &interpreter);
    EXPECT_EQ(host.RowCount(), Interpreter::kGlobalCount);
    host.Back();
    host.MoveCursor(1);
    host.Decide();
    EXPECT_EQ(host.GetFlags(), flags);
    EXPECT_EQ(host.GetFlagCount(), 1024);
    EXPECT_EQ(host.RowCount(), 1024);
    host.ReleaseOwners();
    vars.next = nullptr;
}

TEST(DebugSoundPageItem, CopiesTheSharedBlockAndClearsTheWordAfterIt) {
    SharedState shared;
    for (int i = 0; i < SharedState::kDebugSoundBlockBytes; ++i) {
        // Neighbouring bytes differ and the values wrap past 255 (i = 37 gives 260, stored as 4),
        // so a shifted copy would not match.
        shared.debugSoundBlock[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    DebugMenuHost host(&shared);
    // Starts nonzero, so that the clearing can be seen.
    host.SetSoundTestWord(12345);
    DebugSoundPageItem item;
    host.Show(&item);
    host.Decide();
    EXPECT_EQ(host.GetPage(), DebugMenuHost::kSoundTest);
    EXPECT_EQ(host.GetSoundTestWord(), 0);
    for (int i = 0; i < SharedState::kDebugSoundBlockBytes; ++i) {
        EXPECT_EQ(host.GetSoundTestArea()[i], shared.debugSoundBlock[i]) << i;
    }
    host.ReleaseOwners();
}

TEST(DebugScreenActions, ReloadSetsTheRequestAndTheLightViewToggles) {
    bool reload = false;
    DebugScriptReload reloadItem(&reload);
    // Selected twice to show that the request is set and not toggled, unlike the light view below.
    reloadItem.Select();
    reloadItem.Select();
    EXPECT_TRUE(reload);

    LightViewEditor editor;
    DebugLightView view(&editor);
    view.Select();
    EXPECT_TRUE(editor.IsOn());
    view.Select();
    EXPECT_FALSE(editor.IsOn());

    std::u16string label;
    view.GetLabel(label);
    EXPECT_EQ(label, u"ライト/視点操作");
    reloadItem.GetLabel(label);
    EXPECT_EQ(label, u"フィールド再読み込み");
}

}  // namespace
