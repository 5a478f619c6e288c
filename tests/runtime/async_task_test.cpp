/*
 * Checks a task service that runs posted functions on one worker thread, reached through the
 * static calls of CAsynTask. Many tests first park the worker inside a task that spins on a flag,
 * so that further posts pile up in known slots, then drop the flag and call Finalize. Finalize
 * waits for the worker to drain the slots, and that makes it the point after which counters and
 * recorded values can be compared. The globals are shared with the worker and outlive a test, so
 * tests reset the ones they rely on before posting.
 */
#include "runtime/async_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/worker_fixture.h"

namespace {

using namespace std::chrono_literals;

class AsynTaskTest : public testsupport::ThreadListTestBase {
protected:
    // Many tests have finalized by the time this runs and one never initialized, so Finalize has
    // to accept being called with no service present.
    void TearDown() override {
        CAsynTask::Finalize();
        ThreadListTestBase::TearDown();
    }
};

std::atomic<bool> g_hold{false};
std::atomic<bool> g_holding{false};
std::atomic<int> g_ran{0};

// Raising g_holding tells the test that the worker has really entered the task and not just that
// the task was queued. g_hold must be true before the post, or the loop ends at once and the
// worker is not parked.
void HoldWorker() {
    g_holding = true;
    while (g_hold) {
        std::this_thread::sleep_for(1ms);
    }
}
void CountRun() {
    ++g_ran;
}

// Guards the worker's appends. The tests clear and read g_order without it, which works because
// they do so before posting the recording tasks and after Finalize.
std::mutex g_orderLock;
std::vector<uintptr_t> g_order;
void RecordOrder(uintptr_t tag) {
    std::lock_guard<std::mutex> guard(g_orderLock);
    g_order.push_back(tag);
}

// Plain words without a lock: the test may read them only after Finalize has ended the worker.
uintptr_t g_words[8];
void RecordEight(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f,
                 uintptr_t g, uintptr_t h) {
    const uintptr_t w[8] = {a, b, c, d, e, f, g, h};
    std::copy(w, w + 8, g_words);
    ++g_ran;
}

using testsupport::WaitFor;

TEST_F(AsynTaskTest, PostBeforeInitializeIsRefused) {
    EXPECT_FALSE(CAsynTask::Post(&CountRun, 0));
}

TEST_F(AsynTaskTest, InitializeTwiceMakesOneWorker) {
    ASSERT_TRUE(CAsynTask::Initialize());
    CThreadTaskBase* service = CAsynTask::Get();
    ASSERT_TRUE(CAsynTask::Initialize());
    EXPECT_EQ(CAsynTask::Get(), service);
    EXPECT_EQ(ThreadListCount(), 1);
    EXPECT_STREQ(service->GetWorker()->GetName(), "CAsynTask");
}

TEST_F(AsynTaskTest, AllSlotsTakenRefusesThenAFreedSlotIsReused) {
    ASSERT_TRUE(CAsynTask::Initialize());
    // Both flags are set before the post. A g_holding left true by an earlier test would let
    // WaitFor return before the worker is parked.
    g_hold = true;
    g_holding = false;
    g_ran = 0;
    ASSERT_TRUE(CAsynTask::Post(&HoldWorker, 0));  // slot 0 keeps the worker busy
    WaitFor(g_holding);
    // The running task still occupies slot 0, so kSlotCount - 1 posts fill the rest and the next
    // one has to be refused.
    for (uint32_t i = 1; i < CThreadTaskBase::kSlotCount; ++i) {
        ASSERT_TRUE(CAsynTask::Post(&CountRun, 0)) << i;
    }
    EXPECT_FALSE(CAsynTask::Post(&CountRun, 0));
    g_hold = false;
    // Waits up to about five seconds for the first counted task. Once g_ran is above zero, the
    // worker has left HoldWorker and slot 0 can be taken again.
    for (int i = 0; i < 5000 && g_ran == 0; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    // Slot 0 is free again as soon as its task returned.
    EXPECT_TRUE(CAsynTask::Post(&CountRun, 0));
    CAsynTask::Finalize();
    // kSlotCount - 1 tasks queued behind the holder plus the one posted into the freed slot.
    // Neither the holder nor the refused post adds to the count.
    EXPECT_EQ(g_ran, static_cast<int>(CThreadTaskBase::kSlotCount));
    EXPECT_FALSE(CAsynTask::Post(&CountRun, 0)) << "refused once finalised";
}

TEST_F(AsynTaskTest, TasksRunInSlotOrderWithinAPass) {
    ASSERT_TRUE(CAsynTask::Initialize());
    g_hold = true;
    g_holding = false;
    g_order.clear();
    ASSERT_TRUE(CAsynTask::Post(&HoldWorker, 0));
    WaitFor(g_holding);
    for (uintptr_t tag = 1; tag <= 5; ++tag) {
        ASSERT_TRUE(CAsynTask::Post(AsThreadFunction(&RecordOrder), 1, tag));
    }
    g_hold = false;
    CAsynTask::Finalize();
    EXPECT_EQ(g_order, (std::vector<uintptr_t>{1, 2, 3, 4, 5}));
}

// A second pair of flags lets one test park the worker twice and release each stop separately.
std::atomic<bool> g_secondHold{false};
std::atomic<bool> g_secondHolding{false};
void HoldWorkerAgain() {
    g_secondHolding = true;
    while (g_secondHold) {
        std::this_thread::sleep_for(1ms);
    }
}

TEST_F(AsynTaskTest, ASlotFreedBehindTheWorkerRunsInTheNextPass) {
    ASSERT_TRUE(CAsynTask::Initialize());
    g_hold = true;
    g_holding = false;
    g_secondHold = true;
    g_secondHolding = false;
    g_order.clear();
    ASSERT_TRUE(CAsynTask::Post(&HoldWorker, 0));  // slot 0
    WaitFor(g_holding);
    for (uintptr_t tag = 1; tag <= 4; ++tag) {  // slots 1 to 4
        ASSERT_TRUE(CAsynTask::Post(AsThreadFunction(&RecordOrder), 1, tag));
    }
    ASSERT_TRUE(CAsynTask::Post(&HoldWorkerAgain, 0));  // slot 5
    for (uintptr_t tag = 6; tag <= 7; ++tag) {          // slots 6 and 7
        ASSERT_TRUE(CAsynTask::Post(AsThreadFunction(&RecordOrder), 1, tag));
    }
    g_hold = false;
    // By now the worker has run slots 1 to 4 and stands in slot 5. Slot 0 is free but behind it,
    // so tag 100 waits until 6 and 7 have run and the worker starts over.
    WaitFor(g_secondHolding);  // the worker is now busy with slot 5
    ASSERT_TRUE(CAsynTask::Post(AsThreadFunction(&RecordOrder), 1, uintptr_t{100}));  // slot 0
    g_secondHold = false;
    CAsynTask::Finalize();
    EXPECT_EQ(g_order, (std::vector<uintptr_t>{1, 2, 3, 4, 6, 7, 100}));
}

TEST_F(AsynTaskTest, ArgumentCountsAreHonoured) {
    ASSERT_TRUE(CAsynTask::Initialize());
    g_ran = 0;
    ASSERT_TRUE(CAsynTask::Post(AsThreadFunction(&RecordEight), 8, 1, 2, 3, 4, 5, 6, 7,
                                static_cast<uintptr_t>(-1)));
    // Nine words keep eight and the task is dropped when its turn comes.
    ASSERT_TRUE(CAsynTask::Post(AsThreadFunction(&RecordEight), 9, 9, 9, 9, 9, 9, 9, 9, 9, 9));
    ASSERT_TRUE(CAsynTask::Post(&CountRun, 0));
    CAsynTask::Finalize();
    // The first RecordEight and CountRun make 2. Had the nine-word task run as well, the count
    // would be 3 and g_words would hold nines.
    EXPECT_EQ(g_ran, 2);
    const uintptr_t want[8] = {1, 2, 3, 4, 5, 6, 7, UINTPTR_MAX};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g_words[i], want[i]);
    }
}

TEST_F(AsynTaskTest, FinalizeRunsEveryPostedTaskFirst) {
    ASSERT_TRUE(CAsynTask::Initialize());
    g_hold = true;
    g_holding = false;
    g_ran = 0;
    ASSERT_TRUE(CAsynTask::Post(&HoldWorker, 0));
    WaitFor(g_holding);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(CAsynTask::Post(&CountRun, 0));
    }
    // Finalize blocks this thread, so another one has to drop the flag. The 20 ms delay lets
    // Finalize start waiting while the 50 tasks are still queued.
    std::thread release([] {
        std::this_thread::sleep_for(20ms);
        g_hold = false;
    });
    CAsynTask::Finalize();
    release.join();
    EXPECT_EQ(g_ran, 50);
    EXPECT_EQ(CAsynTask::Get(), nullptr);
    EXPECT_EQ(ThreadListCount(), 0);
}

// A task that never returns must not hold the shutdown for ever: the wait gives up after its
// limit and leaves the service as it was, so a later call can still finish the job.
TEST_F(AsynTaskTest, FinalizeGivesUpOnATaskThatDoesNotEnd) {
    ASSERT_TRUE(CAsynTask::Initialize());
    g_hold = true;
    g_holding = false;
    g_ran = 0;
    ASSERT_TRUE(CAsynTask::Post(&HoldWorker, 0));
    ASSERT_TRUE(CAsynTask::Post(&CountRun, 0));
    WaitFor(g_holding);
    // The holder is still spinning when the 20 ms run out, so the call reports false, and the
    // checks below find the service and its thread still in place.
    EXPECT_FALSE(CAsynTask::Finalize(20ms));
    ASSERT_NE(CAsynTask::Get(), nullptr);
    EXPECT_TRUE(CAsynTask::Get()->IsInitialized());
    EXPECT_EQ(ThreadListCount(), 1);

    g_hold = false;
    EXPECT_TRUE(CAsynTask::Finalize(std::chrono::seconds(20)));
    EXPECT_EQ(g_ran, 1) << "what was posted behind the stuck task still ran";
    EXPECT_EQ(CAsynTask::Get(), nullptr);
    EXPECT_EQ(ThreadListCount(), 0);
}

TEST_F(AsynTaskTest, FinalizeRightAfterInitializeReturns) {
    ASSERT_TRUE(CAsynTask::Initialize());
    CAsynTask::Finalize();
    EXPECT_EQ(CAsynTask::Get(), nullptr);
}

TEST_F(AsynTaskTest, InitializeFailsWhenTheWorkerCannotStart) {
    // A thread body that idles until it is stopped, used to occupy thread entries.
    class Held : public CThreadBase {
    public:
        void Run() override {
            while (!IsStopRequested()) {
                std::this_thread::sleep_for(1ms);
            }
        }
    };
    Held bodies[kMaxEngineThreads];
    for (Held& body : bodies) {
        ASSERT_GE(CreateThreadObj(&body, 32768), 0);
    }
    // Measured after the bodies have started, so that whatever they took from the pool is not
    // blamed on the failed Initialize.
    const uint32_t before = GetMemoryPool(MemoryPool::System)->GetInUse();
    EXPECT_FALSE(CAsynTask::Initialize());
    EXPECT_EQ(CAsynTask::Get(), nullptr);
    EXPECT_EQ(GetMemoryPool(MemoryPool::System)->GetInUse(), before) << "nothing left behind";
    // Stopping the bodies makes room for a worker again, and the last line shows that the earlier
    // failure does not block a later Initialize.
    for (Held& body : bodies) {
        body.Stop();
    }
    EXPECT_TRUE(CAsynTask::Initialize());
}

}  // namespace
