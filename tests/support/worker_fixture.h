#pragma once

// Fixtures for tests that run real engine threads: the thread list over small pools for
// each test, or the task worker started once for a whole suite, and a bounded wait for
// what another thread is to do.
// Header-only: the tests that use it link the runtime themselves.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "runtime/async_task.h"
#include "runtime/memory.h"
#include "runtime/thread.h"

namespace testsupport {

// Polls `done` every millisecond until it holds or `limit` has passed; true when it held.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The same for a flag another thread raises.
inline bool WaitFor(const std::atomic<bool>& flag,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return WaitFor([&flag] { return flag.load(); }, limit);
}

// Small pools and the thread list, fresh for every test. At the end every thread record
// must be back in the System pool.
class ThreadListTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        MemoryPoolSizes sizes = kDefaultMemoryPoolSizes;
        sizes.main = sizes.graphic = sizes.texture = 1u << 20;
        ASSERT_TRUE(InitializeMemoryPools(sizes));
        InitializeThreadList();
    }
    void TearDown() override {
        FinalizeThreadList();
        EXPECT_EQ(GetMemoryPool(MemoryPool::System)->GetInUse(), 0u) << "records returned";
        FinalizeMemoryPools();
    }
};

// The real task worker, started once for the suite: work posted by a test is drained on
// the worker while the test plays the game thread.
class TaskWorkerTestBase : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(InitializeMemoryPools(kDefaultMemoryPoolSizes));
        InitializeThreadList();
        ASSERT_TRUE(CAsynTask::Initialize());
    }
    static void TearDownTestSuite() {
        CAsynTask::Finalize();
        FinalizeThreadList();
        FinalizeMemoryPools();
    }
    // Work posted by a test may point at the test's own objects: let it all finish first.
    static void WaitForWorker() {
        WaitFor([] { return !CAsynTask::Get()->HasPendingTasks(); });
    }
};

}  // namespace testsupport
