// The debug page over a screen system of fake screens: the switch, the key, and a listed
// screen that closes under the open page.
#include "game/debug/debug_page_screen.h"

#include <gtest/gtest.h>

#include "game/debug/debug_chains.h"
#include "game/debug/debug_page_launcher.h"
#include "ui/debug_screen_item.h"
#include "ui/screen_base.h"
#include "ui/screen_system.h"

namespace {

// A screen with the title's debug chain.
class ChainScreen final : public ScreenBase {
public:
    explicit ChainScreen(ScreenSystem* system) : ScreenBase(system) {}
    void Load() override { BuildTitleScreenDebugItems(*this); }
};

int ChainLength(const ScreenBase& screen) {
    int n = 0;
    for (const DebugScreenItem* item = screen.GetDebugItems(); item != nullptr; item = item->next) {
        ++n;
    }
    return n;
}

class DebugPageTest : public ::testing::Test {
protected:
    DebugPageTest() {
        system.Init(nullptr);
        target = new ChainScreen(&system);
        system.PushScreen(target);
        system.Update();
    }
    ~DebugPageTest() override {
        system.CloseAllScreens();
        system.Update();
    }

    // One frame as the application runs it: the screens, then the launcher.
    void Frame(DebugPageLauncher& launcher, bool key) {
        system.Update();
        launcher.Update(system, key);
    }

    ScreenSystem system;
    ChainScreen* target = nullptr;
};

TEST_F(DebugPageTest, WithoutTheSwitchTheKeyOpensNothing) {
    DebugPageLauncher launcher(false);
    for (int frame = 0; frame < 4; ++frame) {
        Frame(launcher, true);
        EXPECT_EQ(system.GetPendingHead(), nullptr);
        EXPECT_EQ(system.GetTop(), target);
        EXPECT_EQ(launcher.GetPage(), nullptr);
    }
    EXPECT_EQ(ChainLength(*target), 4);
}

TEST_F(DebugPageTest, TheKeyOpensThePageOverTheTopScreenAndClosesIt) {
    DebugPageLauncher launcher(true);
    Frame(launcher, false);
    EXPECT_EQ(launcher.GetPage(), nullptr);

    Frame(launcher, true);
    DebugPageScreen* page = launcher.GetPage();
    ASSERT_NE(page, nullptr);
    Frame(launcher, false);
    EXPECT_EQ(system.GetTop(), page);
    // The four items of the screen below, and not the page's watch at the end of its chain.
    EXPECT_EQ(page->GetHost().RowCount(), 4);
    EXPECT_EQ(ChainLength(*target), 5);
    EXPECT_EQ(page->GetHost().CurrentItems()[3]->owner, &page->GetHost());

    Frame(launcher, true);
    Frame(launcher, false);
    EXPECT_EQ(launcher.GetPage(), nullptr);
    EXPECT_EQ(system.GetTop(), target);
    // The chain is as it was, and no item still names the closed page as its owner.
    EXPECT_EQ(ChainLength(*target), 4);
    for (const DebugScreenItem* item = target->GetDebugItems(); item != nullptr;
         item = item->next) {
        EXPECT_EQ(item->owner, nullptr);
    }

    // Open again, and leave with cancel from the first list.
    Frame(launcher, true);
    Frame(launcher, false);
    page = launcher.GetPage();
    ASSERT_NE(page, nullptr);
    page->HandleInput({.cancel = true});
    Frame(launcher, false);
    EXPECT_EQ(launcher.GetPage(), nullptr);
    EXPECT_EQ(system.GetTop(), target);
}

TEST_F(DebugPageTest, APageOverAClosingScreenForgetsItsItemsAndCloses) {
    DebugPageLauncher launcher(true);
    Frame(launcher, true);
    Frame(launcher, false);
    DebugPageScreen* page = launcher.GetPage();
    ASSERT_NE(page, nullptr);
    // Inside a child page, holding the chain's items.
    page->HandleInput({.down = true});
    page->HandleInput({.decide = true});
    ASSERT_EQ(page->GetHost().GetPage(), DebugMenuHost::kEventTest);

    target->alive = 0;
    system.Update();
    // The screen released its chain in this update and the page went with it.
    EXPECT_EQ(launcher.GetPage(), nullptr);
    EXPECT_EQ(system.GetTop(), nullptr);
    launcher.Update(system, false);
    Frame(launcher, true);
    Frame(launcher, false);
    page = launcher.GetPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetHost().RowCount(), 0);
    EXPECT_FALSE(page->TargetReleased());
}

TEST_F(DebugPageTest, TheLauncherGoingFirstLeavesThePageSafe) {
    {
        DebugPageLauncher launcher(true);
        Frame(launcher, true);
    }
    system.Update();
    ASSERT_NE(system.GetTop(), target);
    system.GetTop()->alive = 0;
    system.Update();
    EXPECT_EQ(system.GetTop(), target);
    EXPECT_EQ(ChainLength(*target), 4);
}

}  // namespace
