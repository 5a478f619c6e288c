#include "ui/screen_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/loader_queue.h"
#include "tests/ui/screen_test_support.h"
#include "ui/screen_load_finish_loader.h"

namespace {

using screentest::LoggingScreen;
using Log = std::vector<std::string>;

class ScreenSystemTest : public ::testing::Test {
protected:
    ScreenSystemTest() { system.Init(nullptr); }
    ~ScreenSystemTest() override {
        system.CloseAllScreens();
        system.Update();
    }

    LoggingScreen* Make(const std::string& name) { return new LoggingScreen(&system, &log, name); }
    LoggingScreen* Push(const std::string& name) {
        LoggingScreen* screen = Make(name);
        system.PushScreen(screen);
        return screen;
    }
    // The log of one update.
    Log Frame() {
        log.clear();
        system.Update();
        return log;
    }

    ScreenSystem system;
    Log log;
};

TEST_F(ScreenSystemTest, TheFirstScreenStartsFromAnEmptySystem) {
    Push("A");
    EXPECT_EQ(Frame(), (Log{"A.Load", "A.OnTop", "A.OnLoaded", "A.Input", "A.Update"}));
    // OnLoaded cleared the flag; a lone screen is head and top.
    EXPECT_EQ(Frame(), (Log{"A.OnTop", "A.Input", "A.Update"}));
    EXPECT_EQ(system.GetActiveHead(), system.GetTop());
}

TEST_F(ScreenSystemTest, APushInLoadActivatesInTheSameUpdate) {
    LoggingScreen* a = Push("A");
    a->onLoad = [this] { Push("B"); };
    EXPECT_EQ(Frame(), (Log{"A.Load", "B.Load", "B.OnTop", "A.OnLoaded", "A.Update", "B.OnLoaded",
                            "B.Input", "B.Update"}));
}

TEST_F(ScreenSystemTest, APushInUpdateWaitsForTheNextFrame) {
    LoggingScreen* a = Push("A");
    Frame();
    a->onUpdate = [this] { Push("B"); };
    EXPECT_EQ(Frame(), (Log{"A.OnTop", "A.Input", "A.Update"}));
    ASSERT_NE(system.GetPendingHead(), nullptr);
    EXPECT_EQ(Frame(), (Log{"B.Load", "B.OnTop", "A.Update", "B.OnLoaded", "B.Input", "B.Update"}));
}

TEST_F(ScreenSystemTest, AScreenClosingItselfIsGoneInThatPassWithItsResult) {
    enum Hook { kOnLoaded, kInput, kUpdate };
    struct Case {
        Hook hook;
        Log expected;
    };
    // A is below B; Input only reaches the top screen, so B closes there.
    const Case cases[] = {
        {kOnLoaded,
         {"A.Load", "B.Load", "B.OnTop", "A.OnLoaded", "A.Update", "A.Unload", "A.delete",
          "B.OnLoaded", "B.Input", "B.Update"}},
        {kUpdate,
         {"A.Load", "B.Load", "B.OnTop", "A.OnLoaded", "A.Update", "A.Unload", "A.delete",
          "B.OnLoaded", "B.Input", "B.Update"}},
        {kInput,
         {"A.Load", "B.Load", "B.OnTop", "A.OnLoaded", "A.Update", "B.OnLoaded", "B.Input",
          "B.Update", "B.Unload", "B.delete"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        LoggingScreen* a = Push("A");
        LoggingScreen* b = Push("B");
        LoggingScreen* closer = c.hook == kInput ? b : a;
        auto close = [closer] { closer->Close(42); };
        switch (c.hook) {
            case kOnLoaded:
                closer->onLoaded = close;
                break;
            case kInput:
                closer->onInput = close;
                break;
            case kUpdate:
                closer->onUpdate = close;
                break;
        }
        int32_t seenByB = -1;
        if (c.hook != kInput) {
            b->onUpdate = [&] { seenByB = system.GetLastResult(); };
        }
        EXPECT_EQ(Frame(), c.expected);
        EXPECT_EQ(system.GetLastResult(), 42);
        if (c.hook != kInput) {
            EXPECT_EQ(seenByB, 42);
            EXPECT_EQ(system.GetActiveHead(), b);
        } else {
            EXPECT_EQ(system.GetTop(), a);
        }
        system.CloseAllScreens();
        system.Update();
        EXPECT_EQ(system.GetActiveHead(), nullptr);
    }
}

TEST_F(ScreenSystemTest, TheWalkOrderOfAClosingPass) {
    LoggingScreen* a = Push("A");
    Push("B");
    Frame();
    a->onUpdate = [a] { a->Close(7); };
    EXPECT_EQ(Frame(), (Log{"B.OnTop", "A.Update", "A.Unload", "A.delete", "B.Input", "B.Update"}));
    EXPECT_EQ(system.GetLastResult(), 7);
}

TEST_F(ScreenSystemTest, TwoClosesInOnePassKeepTheLaterResult) {
    LoggingScreen* a = Push("A");
    LoggingScreen* b = Push("B");
    Frame();
    a->onUpdate = [a] { a->Close(1); };
    b->onUpdate = [b] { b->Close(2); };
    Frame();
    EXPECT_EQ(system.GetLastResult(), 2);
    EXPECT_EQ(system.GetTop(), nullptr);
}

TEST_F(ScreenSystemTest, CloseAllScreensAndAPushFromUpdate) {
    Push("A");
    LoggingScreen* b = Push("B");
    Push("C");
    Frame();
    b->onUpdate = [this] {
        system.CloseAllScreens();
        Push("D");
    };
    // A was visited before the close: it stays for one more Update. B and C go now.
    EXPECT_EQ(Frame(), (Log{"C.OnTop", "A.Update", "B.Update", "B.Unload", "B.delete", "C.Input",
                            "C.Update", "C.Unload", "C.delete"}));
    EXPECT_EQ(Frame(), (Log{"D.Load", "D.OnTop", "A.Update", "A.Unload", "A.delete", "D.OnLoaded",
                            "D.Input", "D.Update"}));
    ASSERT_NE(system.GetTop(), nullptr);
    EXPECT_EQ(system.GetTop(), system.GetActiveHead());
}

TEST_F(ScreenSystemTest, SpinnerAndFrameCounters) {
    const int32_t start = system.GetFrameCounter();
    system.SetSpinnerCountdown(2);
    system.Update();
    EXPECT_EQ(system.GetSpinnerCounter(), 1);
    system.Update();
    EXPECT_EQ(system.GetSpinnerCounter(), 2);
    EXPECT_EQ(system.GetSpinnerCountdown(), 0);
    system.Update();
    EXPECT_EQ(system.GetSpinnerCounter(), 0);
    EXPECT_EQ(system.GetFrameCounter(), start + 3);
}

// The finish node's life decides when the screen may go; the queue here is stepped by hand.
TEST_F(ScreenSystemTest, AClosedScreenWaitsForItsQueuedFinishNode) {
    TlLoaderQueue queue;
    LoggingScreen* a = Push("A");
    a->onLoad = [&] { queue.Append(new ScreenLoadFinishLoader(a)); };
    EXPECT_EQ(Frame(), (Log{"A.Load", "A.OnTop", "A.Input", "A.Update"}));
    EXPECT_FALSE(a->IsLoaded());
    EXPECT_EQ(a->PendingFinishNodes(), 1);

    // A closes and pushes B: A's Unload runs in the closing pass, before B's Load; only the
    // delete waits for the finish node.
    a->onUpdate = [this, a] {
        a->Close(5);
        Push("B");
    };
    EXPECT_EQ(Frame(), (Log{"A.OnTop", "A.Input", "A.Update", "A.Unload"}));
    EXPECT_EQ(system.GetLastResult(), 5);
    EXPECT_EQ(system.GetTop(), nullptr);
    EXPECT_EQ(system.GetDeferredCount(), 1);
    EXPECT_EQ(Frame(), (Log{"B.Load", "B.OnTop", "B.OnLoaded", "B.Input", "B.Update"}));

    EXPECT_TRUE(queue.Step());
    EXPECT_EQ(Frame(), (Log{"A.delete", "B.OnTop", "B.Input", "B.Update"}));
    EXPECT_EQ(system.GetDeferredCount(), 0);
}

TEST_F(ScreenSystemTest, AFinishNodeThrownAwayByAFailedPassReleasesTheScreen) {
    struct FailingNode : TlLoaderNode {
        int32_t GetResult() const override { return 1; }
    };
    TlLoaderQueue queue;
    LoggingScreen* a = Push("A");
    a->onLoad = [&] {
        queue.Append(new FailingNode());
        queue.Append(new ScreenLoadFinishLoader(a));
    };
    Frame();
    a->Close(3);
    EXPECT_EQ(Frame(), (Log{"A.OnTop", "A.Input", "A.Update", "A.Unload"}));
    EXPECT_EQ(system.GetDeferredCount(), 1);
    EXPECT_TRUE(queue.Step());
    EXPECT_EQ(queue.GetLastResult(), 1);
    EXPECT_EQ(Frame(), (Log{"A.delete"}));
}

// At shutdown every screen goes while what it holds can still be given back: the active ones
// unloaded top first, then those never activated and those waiting on a finish node deleted.
TEST_F(ScreenSystemTest, DisposingAllUnloadsTheActiveTopFirstAndDeletesEveryScreen) {
    TlLoaderQueue queue;
    LoggingScreen* waiting = Push("W");
    waiting->onLoad = [&] { queue.Append(new ScreenLoadFinishLoader(waiting)); };
    Frame();
    waiting->Close(0);
    Push("A");
    Frame();
    ASSERT_EQ(system.GetDeferredCount(), 1);
    Push("B");
    Frame();
    Push("C");
    // As shutdown does: the queue goes first, so no node is left pointing at a screen.
    queue.Clear();
    log.clear();
    system.DisposeAllScreens();
    EXPECT_EQ(log, (Log{"B.Unload", "B.delete", "A.Unload", "A.delete", "C.delete", "W.delete"}));
    EXPECT_EQ(system.GetTop(), nullptr);
    EXPECT_EQ(system.GetDeferredCount(), 0);
}

TEST_F(ScreenSystemTest, ABatchQueuedInOnLoadedIsNeverLost) {
    TlLoaderQueue queue;
    LoggingScreen* a = Push("A");
    // The override queues a second batch, the worker runs it at once, and only then does
    // the default OnLoaded run: the worker's set must survive it.
    a->onLoaded = [&] {
        queue.Append(new ScreenLoadFinishLoader(a));
        queue.Step();
    };
    Frame();
    EXPECT_TRUE(a->IsLoaded());
    EXPECT_EQ(a->ready, 1);
    EXPECT_EQ(Frame(), (Log{"A.OnTop", "A.OnLoaded", "A.Input", "A.Update"}));
    EXPECT_FALSE(a->IsLoaded());
}

}  // namespace
