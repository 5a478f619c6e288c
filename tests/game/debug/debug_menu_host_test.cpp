/*
 * Drives a DebugMenuHost over small hand-linked chains and checks which item operations its input
 * reaches. Show lists the chain, MoveCursor picks a row, and Decide may enter a page or a child
 * list, from which Back or cancel returns to the row it was opened from. CountingItem records the
 * calls that arrive, while the page tests read the script globals or flag bytes directly. The host
 * makes itself the owner of the items it shows, so the tests with a chain call ReleaseOwners
 * before the items go away.
 */
#include "game/debug/debug_menu_host.h"

#include <gtest/gtest.h>

#include <string>

#include "game/debug/debug_edit_items.h"
#include "game/debug/debug_page_items.h"
#include "game/script/interpreter.h"
#include "ui/debug_screen_item.h"

namespace {

// Counts the operations the host calls.
class CountingItem final : public DebugScreenItem {
public:
    explicit CountingItem(bool editable = false) : editable_(editable) {}
    void AddValue(int32_t amount) override { added += amount; }
    void StepUp() override { ++ups; }
    void SubValue(int32_t amount) override { subtracted += amount; }
    void StepDown() override { ++downs; }
    void Select() override { ++selects; }
    bool IsEditable() const override { return editable_; }

    int ups = 0, downs = 0, selects = 0, added = 0, subtracted = 0;

private:
    bool editable_;
};

// A chain of three counting items with a page item between them.
class DebugMenuHostTest : public ::testing::Test {
protected:
    // The rows are first = 0, vars = 1 and editable = 2, the numbers the tests use as cursor
    // positions.
    DebugMenuHostTest() {
        first.next = &vars;
        vars.next = &editable;
        host.Show(&first);
    }
    // This body runs before the members are destroyed, so the items still exist when the host
    // clears their owners.
    ~DebugMenuHostTest() override { host.ReleaseOwners(); }

    Interpreter interpreter;
    CountingItem first;
    DebugVarPageItem vars{&interpreter};
    CountingItem editable{true};
    DebugMenuHost host{nullptr};
};

TEST_F(DebugMenuHostTest, TheCursorWrapsAtBothEnds) {
    // The steps build on each other, starting at row 0 of three. From 0, +7 gives 7 mod 3 = 1;
    // from there -5 gives -4, which wraps to 2, so a negative remainder has to be folded back into
    // range.
    const struct {
        int32_t delta;
        int32_t cursor;
    } steps[] = {{-1, 2}, {-1, 1}, {1, 2}, {1, 0}, {7, 1}, {-5, 2}};
    for (const auto& step : steps) {
        host.MoveCursor(step.delta);
        EXPECT_EQ(host.GetCursor(), step.cursor) << step.delta;
    }
}

TEST_F(DebugMenuHostTest, InputStepsSelectsAndUsesAmountsOnlyOnEditableItems) {
    host.HandleInput({.right = true});
    host.HandleInput({.left = true});
    host.HandleInput({.left = true});
    // The cursor is still on the first item, which is not editable, so the add key must not reach
    // AddValue.
    host.HandleInput({.add = true});
    host.HandleInput({.decide = true});
    EXPECT_EQ(first.ups, 1);
    EXPECT_EQ(first.downs, 2);
    EXPECT_EQ(first.added, 0);
    EXPECT_EQ(first.selects, 1);

    host.HandleInput({.up = true});  // wraps to the editable item
    host.HandleInput({.add = true});
    host.HandleInput({.subtract = true});
    EXPECT_EQ(editable.added, DebugMenuHost::kAmountStep);
    EXPECT_EQ(editable.subtracted, DebugMenuHost::kAmountStep);
}

TEST_F(DebugMenuHostTest, APageComesBackToTheItemThatOpenedItAndCancelOnTheFirstListLeaves) {
    host.MoveCursor(1);
    host.HandleInput({.decide = true});
    EXPECT_EQ(host.GetPage(), DebugMenuHost::kVariables);
    EXPECT_EQ(host.GetCursor(), 0);
    // Moves the cursor inside the page, so that coming back to row 1 proves the list's own
    // position was kept apart.
    host.MoveCursor(5);
    EXPECT_TRUE(host.HandleInput({.cancel = true}));
    EXPECT_EQ(host.GetPage(), DebugMenuHost::kItemList);
    EXPECT_EQ(host.GetCursor(), 1);
    // False tells the caller to close the menu; the cancel before it returned true because it only
    // left a page.
    EXPECT_FALSE(host.HandleInput({.cancel = true}));
}

TEST_F(DebugMenuHostTest, TheVariablesPageChangesTheScriptGlobals) {
    interpreter.Global(3).Assign("41");
    interpreter.Global(31).Assign("2147483647");
    host.MoveCursor(1);
    host.Decide();
    host.MoveCursor(3);
    host.Adjust(1);
    EXPECT_STREQ(interpreter.Global(3).Text(), "42");
    // The direction and the amount are separate arguments: 42 - 1 * 50 = -8.
    host.AdjustBy(-1, 50);
    EXPECT_STREQ(interpreter.Global(3).Text(), "-8");
    // The cursor wraps over the 32 globals; the reading saturates.
    host.MoveCursor(-4);
    EXPECT_EQ(host.GetCursor(), 31);
    host.Adjust(1);
    EXPECT_STREQ(interpreter.Global(31).Text(), "2147483647");
}

TEST(DebugMenuHost, TheFlagsPageChangesBytesWithinTheirRange) {
    uint8_t flags[4] = {0, 254, 7, 0};
    DebugFlagPageItem page(flags, 4);
    DebugMenuHost host(nullptr);
    host.Show(&page);
    host.Decide();
    // The byte is already 0, so a step down must stop there and not wrap to 255.
    host.Adjust(-1);
    EXPECT_EQ(flags[0], 0);
    host.MoveCursor(1);
    // 254 + 16 = 270 is held at 255, where plain byte arithmetic would leave 14.
    host.AdjustBy(1, 16);
    EXPECT_EQ(flags[1], 255);
    host.MoveCursor(-2);
    EXPECT_EQ(host.GetCursor(), 3);
    host.Adjust(1);
    EXPECT_EQ(flags[3], 1);
    // The neighbour of the changed byte keeps its value, so the cursor addresses single bytes.
    EXPECT_EQ(flags[2], 7);
    host.ReleaseOwners();
}

TEST(DebugMenuHost, AChildListComesBackToItsContainerAndTheHiddenItemIsNotListed) {
    bool a = false, b = false;
    DebugScreenItem heading;
    DebugScreenItem watch;
    DebugContainerItem container(u"エフェクト設定");
    container.AddChild(new DebugFlagSwitchItem(u"a", &a));
    container.AddChild(new DebugFlagSwitchItem(u"b", &b));
    heading.next = &watch;
    watch.next = &container;
    DebugMenuHost host(nullptr);
    // The second argument names an item to leave out. It stays linked in the chain, but gets
    // neither a row nor an owner, so heading and container make two rows.
    host.Show(&heading, &watch);
    ASSERT_EQ(host.RowCount(), 2);
    EXPECT_EQ(host.CurrentItems()[1], &container);
    EXPECT_EQ(watch.owner, nullptr);

    host.MoveCursor(1);
    host.Decide();
    EXPECT_EQ(host.Depth(), 2);
    host.MoveCursor(1);
    host.Adjust(1);
    EXPECT_TRUE(b);
    // Back returns true because a list remains open, and the cursor is on the container's row
    // again, not on row 1 of the children by chance of a shared counter: each list has its own
    // depth.
    EXPECT_TRUE(host.Back());
    EXPECT_EQ(host.Depth(), 1);
    EXPECT_EQ(host.GetCursor(), 1);

    host.ReleaseOwners();
    EXPECT_EQ(container.owner, nullptr);
    // The children got their owner when their list was opened; releasing must reach them although
    // that list is closed again.
    EXPECT_EQ(container.FirstChild()->next->owner, nullptr);
    // Locals are destroyed in reverse order, container first, so these links would otherwise name
    // items that are already gone.
    heading.next = nullptr;
    watch.next = nullptr;
}

TEST(DebugMenuHost, AnEmptyListHasNoRowsAndLeavesOnCancel) {
    DebugMenuHost host(nullptr);
    host.Show(nullptr);
    EXPECT_EQ(host.RowCount(), 0);
    // With no rows there is nothing to wrap around and no current item, so these three calls must
    // leave the cursor at 0.
    host.MoveCursor(1);
    host.Decide();
    host.Adjust(1);
    EXPECT_EQ(host.GetCursor(), 0);
    EXPECT_FALSE(host.HandleInput({.cancel = true}));
}

}  // namespace
