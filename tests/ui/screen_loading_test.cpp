/*
 * Tests loading with the real worker thread, while the test thread calls Update. A screen's onLoad
 * queues a GateNode and then a finish node, so the test decides when the worker gets through. Once
 * the finish node has run, IsLoaded is true and an Update calls OnLoaded. A screen closed earlier
 * is unloaded at once but deleted only when that node is gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/async_task.h"
#include "runtime/loader_queue.h"
#include "runtime/memory.h"
#include "runtime/thread.h"
#include "tests/support/worker_fixture.h"
#include "tests/ui/screen_test_support.h"
#include "ui/screen_load_finish_loader.h"
#include "ui/screen_system.h"

namespace {

using screentest::LoggingScreen;
using testsupport::WaitFor;

// Holds the worker inside Execute until the test opens it.
class GateNode : public TlLoaderNode {
public:
    explicit GateNode(std::atomic<bool>* open) : open_(open) {}
    void Execute() override {
        // The acquire load pairs with the release store in the tests. Until that store the worker
        // stays in this loop and runs nothing queued behind the node.
        while (!open_->load(std::memory_order_acquire)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    std::atomic<bool>* open_;
};

// The real hand-over: the screen's batch goes to the program's queue, drained by the task
// worker, while this thread plays the game thread.
class ScreenLoadingTest : public testsupport::TaskWorkerTestBase {
protected:
    ScreenLoadingTest() { system.Init(nullptr); }

    bool Logged(const std::string& entry) const {
        for (const std::string& line : log) {
            if (line == entry) {
                return true;
            }
        }
        return false;
    }

    ScreenSystem system;
    std::vector<std::string> log;
};

TEST_F(ScreenLoadingTest, OnLoadedComesOnlyAfterTheWorkerReachesTheFinishNode) {
    std::atomic<bool> open{false};
    LoggingScreen* screen = new LoggingScreen(&system, &log, "S");
    screen->onLoad = [&] {
        // The nodes run in order, so the finish node cannot run while the gate before it is shut.
        GetLoaderQueue().PushBatch({new GateNode(&open), new ScreenLoadFinishLoader(screen)});
    };
    system.PushScreen(screen);
    // Several frames with pauses give the worker time to run the finish node too early, if it
    // could.
    for (int frame = 0; frame < 5; ++frame) {
        system.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_FALSE(Logged("S.OnLoaded"));
    EXPECT_EQ(screen->ready, 0);

    open.store(true, std::memory_order_release);
    // The worker's side only makes IsLoaded true; OnLoaded waits for the next Update on this
    // thread.
    ASSERT_TRUE(WaitFor([&] { return screen->IsLoaded(); }));
    system.Update();
    EXPECT_TRUE(Logged("S.OnLoaded"));
    EXPECT_EQ(screen->ready, 1);

    system.CloseAllScreens();
    system.Update();
    EXPECT_TRUE(Logged("S.Unload"));
    // The worker may still be deleting the finish node it ran; a deferred delete happens in
    // an update, so the wait keeps the frames coming.
    ASSERT_TRUE(WaitFor([&] {
        system.Update();
        return system.GetDeferredCount() == 0;
    }));
    EXPECT_TRUE(Logged("S.delete"));
}

TEST_F(ScreenLoadingTest, AScreenClosedMidBatchIsDeletedAfterTheWorkerIsDone) {
    std::atomic<bool> open{false};
    LoggingScreen* screen = new LoggingScreen(&system, &log, "S");
    screen->onLoad = [&] {
        GetLoaderQueue().PushBatch({new GateNode(&open), new ScreenLoadFinishLoader(screen)});
    };
    // Closes in the first frame, while the worker is held at the gate and the finish node still
    // refers to the screen.
    screen->onUpdate = [screen] { screen->Close(9); };
    system.PushScreen(screen);
    system.Update();
    EXPECT_EQ(system.GetLastResult(), 9);
    EXPECT_EQ(system.GetTop(), nullptr);
    EXPECT_TRUE(Logged("S.Unload"));
    EXPECT_FALSE(Logged("S.delete"));

    // Opened only after the checks above, so the missing delete there shows that the pending node
    // held it back.
    open.store(true, std::memory_order_release);
    ASSERT_TRUE(WaitFor([&] {
        system.Update();
        return system.GetDeferredCount() == 0;
    }));
    EXPECT_TRUE(Logged("S.delete"));
}

}  // namespace
