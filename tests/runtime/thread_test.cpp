/*
 * Runs the engine's thread list end to end: a body is started with CreateThreadObj, looked up by
 * its id and ended with Stop, while the tests check ids, record counts and flags. The thread tests
 * need an initialised list, so those that finalise it initialise it again before they end. Test
 * thread and workers share atomics and mostly wait by polling, since a record goes at some moment
 * after its body returns. The argument-passing test at the end needs no list.
 */
#include "runtime/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/worker_fixture.h"

namespace {

using namespace std::chrono_literals;

using ThreadListTest = testsupport::ThreadListTestBase;

// A body that runs until told to finish or until a stop is requested.
class HeldBody : public CThreadBase {
public:
    // Sets started before the loop, so a test that has seen it knows the thread is running. Both
    // end conditions are read about once a millisecond, so Stop has a short wait.
    void Run() override {
        started = true;
        while (!release && !IsStopRequested()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    std::atomic<bool> started{false};
    // Lets the body return by itself, without Stop, which is how a test gets a record dropped by a
    // thread that simply ended.
    std::atomic<bool> release{false};
};

using testsupport::WaitFor;

TEST_F(ThreadListTest, AtMostEightLiveThreadsWithSequentialIds) {
    std::vector<std::unique_ptr<HeldBody>> bodies;
    for (int i = 0; i < kMaxEngineThreads; ++i) {
        bodies.push_back(std::make_unique<HeldBody>());
        EXPECT_EQ(CreateThreadObj(bodies.back().get(), 32768), i);
        EXPECT_EQ(bodies.back()->GetId(), i);
    }
    // Ids 0 to 7 are live here, so this start is refused. The same object is started again further
    // down, which shows that a refusal leaves a body usable.
    HeldBody ninth;
    EXPECT_EQ(CreateThreadObj(&ninth, 32768), -1);
    EXPECT_EQ(ninth.GetId(), -1);

    // Once one has ended its record goes and the next id is the next number.
    bodies[3]->release = true;
    // The slot is free only once the thread has really ended. Starting the ninth body straight
    // after setting release could still find eight live threads and get -1.
    while (FindLiveThreadObj(3) != nullptr) {
        std::this_thread::sleep_for(1ms);
    }
    // The new id is 8, not the freed 3, so an old id kept by someone never finds a different
    // thread.
    EXPECT_EQ(CreateThreadObj(&ninth, 32768), kMaxEngineThreads);
    EXPECT_EQ(FindThreadObj(3), nullptr);
    EXPECT_EQ(ThreadListCount(), kMaxEngineThreads);

    ninth.Stop();
    // bodies[3] has already ended by itself; Stop must still return for it and set its id back to
    // -1.
    for (auto& body : bodies) {
        body->Stop();
        EXPECT_EQ(body->GetId(), -1);
    }
    EXPECT_EQ(ThreadListCount(), 0);
}

TEST_F(ThreadListTest, NoListNoThread) {
    FinalizeThreadList();
    HeldBody body;
    EXPECT_EQ(CreateThreadObj(&body, 32768), -1);
    InitializeThreadList();
}

TEST_F(ThreadListTest, AThreadThatCannotStartIsAFailure) {
    HeldBody body;
    // A stack of 2^40 bytes is one tebibyte, a size chosen so that the thread cannot be created.
    // The failure must leave neither an id nor a record behind.
    EXPECT_EQ(CreateThreadObj(&body, size_t{1} << 40), -1);
    EXPECT_EQ(body.GetId(), -1);
    EXPECT_EQ(ThreadListCount(), 0);
    EXPECT_EQ(CreateThreadObj(&body, 32768), 0) << "the failed start used no id";
    body.Stop();
}

TEST_F(ThreadListTest, StopOnABodyNeverStartedReturnsAtOnce) {
    HeldBody body;
    const auto start = std::chrono::steady_clock::now();
    body.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(body.GetId(), -1);
    EXPECT_FALSE(body.IsStarted());
}

TEST_F(ThreadListTest, StopEndsTheThreadAndTheBodyCanRunAgain) {
    HeldBody body;
    // This flag is separate from the started member of HeldBody: the caller sets it, and Stop is
    // expected to clear it.
    body.SetStarted(true);
    ASSERT_GE(CreateThreadObj(&body, 32768), 0);
    WaitFor(body.started);
    std::atomic<int> callbacks{0};
    // The body is known to be in its loop, so Stop has to wait and calls the callback meanwhile.
    // How often depends on timing, hence the check for at least one call. The counter's address
    // travels as the integer argument.
    body.Stop([](uintptr_t counter) { ++*reinterpret_cast<std::atomic<int>*>(counter); },
              reinterpret_cast<uintptr_t>(&callbacks));
    EXPECT_GE(callbacks, 1);
    EXPECT_EQ(body.GetId(), -1);
    EXPECT_FALSE(body.IsStarted());
    EXPECT_EQ(ThreadListCount(), 0);

    // Still true from the first run; without the reset the next WaitFor would return before the
    // new thread had done anything.
    body.started = false;
    EXPECT_EQ(CreateThreadObj(&body, 32768), 1);
    WaitFor(body.started);
    EXPECT_TRUE(body.started);
    body.Stop();
}

std::atomic<int> g_loopCalls{0};
// Takes its two arguments as words. The loop test passes 1 and 0, so each call adds one.
void CountLoopCall(uintptr_t step, uintptr_t base) {
    g_loopCalls += static_cast<int>(step + base);
}

TEST_F(ThreadListTest, LoopBodyCallsItsFunctionUntilStopped) {
    g_loopCalls = 0;
    CThreadLoop loop;
    loop.SetFunction(AsThreadFunction(&CountLoopCall), 2, 1, 0);
    ASSERT_GE(CreateThreadObj(&loop, 65536), 0);
    while (g_loopCalls < 5) {
        std::this_thread::sleep_for(1ms);
    }
    loop.Stop();
    // A loop still running would call again during the 10 ms sleep and change the count.
    const int calls = g_loopCalls;
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(g_loopCalls, calls) << "no call after Stop returned";
    EXPECT_EQ(loop.GetFunction(), nullptr) << "the function is cleared when the loop ends";
}

std::atomic<int> g_singleCalls{0};
void CountSingleCall() {
    ++g_singleCalls;
}

TEST_F(ThreadListTest, SingleBodyCallsOnceAndItsRecordIsDropped) {
    g_singleCalls = 0;
    CThreadSingle single;
    single.SetFunction(&CountSingleCall);
    // Kept in a local so that the record can be looked up by number after the thread has ended.
    const int32_t id = CreateThreadObj(&single, 32768);
    ASSERT_GE(id, 0);
    while (FindLiveThreadObj(id) != nullptr) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(g_singleCalls, 1);
    EXPECT_EQ(FindThreadObj(id), nullptr);
    EXPECT_EQ(ThreadListCount(), 0);
    single.Stop();
}

TEST_F(ThreadListTest, WakeCountsOnTheRecord) {
    HeldBody body;
    const int32_t id = CreateThreadObj(&body, 32768);
    ASSERT_GE(id, 0);
    // HeldBody never waits for a wake, so both calls stay counted: the record holds 2, not a
    // single flag.
    body.Wake();
    body.Wake();
    CThreadObj* record = FindLiveThreadObj(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetWakeCount(), 2u);
    body.Stop();
}

// Run takes about 30 ms and ignores stop requests, so finalising has to wait it out. Joining the
// thread while holding the list lock would deadlock with Wake. As done is set last, seeing it true
// proves that the whole body ran.
TEST_F(ThreadListTest, FinalizeWaitsForAThreadThatStillWakesItself) {
    class SelfWaking : public CThreadBase {
    public:
        void Run() override {
            for (int i = 0; i < 30; ++i) {
                Wake();  // needs the list lock while the list is being finalised
                std::this_thread::sleep_for(1ms);
            }
            done = true;
        }
        std::atomic<bool> done{false};
    };
    SelfWaking body;
    ASSERT_GE(CreateThreadObj(&body, 32768), 0);
    FinalizeThreadList();
    EXPECT_TRUE(body.done);
    EXPECT_EQ(ThreadListCount(), 0);
    InitializeThreadList();
}

// Image, zlib and Vorbis decoding run on engine threads: whatever a caller asks for, a thread
// gets a stack those libraries are safe on, and can use it.
TEST_F(ThreadListTest, EveryThreadGetsAtLeastOneMebibyteOfStack) {
    class StackProbe : public CThreadBase {
    public:
        void Run() override {
            pthread_attr_t attr;
            if (pthread_getattr_np(pthread_self(), &attr) == 0) {
                size_t size = 0;
                pthread_attr_getstacksize(&attr, &size);
                // Stays 0 if the attributes cannot be read, which then fails the size check.
                stackBytes = size;
                pthread_attr_destroy(&attr);
            }
            // Three quarters of a mebibyte in one frame, as a deep decoder call chain takes.
            volatile char frame[768 << 10];
            // One write every 4096 bytes, 192 in all, reaches down the whole frame, so a stack
            // that is too small faults here. The array is volatile so that the writes are not
            // optimised away.
            for (size_t i = 0; i < sizeof frame; i += 4096) {
                frame[i] = static_cast<char>(i);
            }
            touched = frame[4096] == static_cast<char>(4096);
            // Set after the other two results, so they are final once the test sees it.
            done = true;
        }
        std::atomic<size_t> stackBytes{0};
        std::atomic<bool> touched{false};
        std::atomic<bool> done{false};
    };
    for (size_t requested : {size_t{32768}, size_t{65536}, size_t{1} << 20}) {
        StackProbe probe;
        ASSERT_GE(CreateThreadObj(&probe, requested), 0) << requested;
        ASSERT_TRUE(WaitFor(probe.done)) << requested;
        EXPECT_GE(probe.stackBytes.load(), size_t{1} << 20) << requested;
        EXPECT_TRUE(probe.touched) << requested;
        probe.Stop();
    }
}

TEST_F(ThreadListTest, NamesAreCutTo31Characters) {
    HeldBody body;
    body.SetName("a-name-that-is-longer-than-thirty-one-characters");
    EXPECT_EQ(std::string(body.GetName()).size(), 31u);
    // A short name after a long one must leave nothing of the old text behind.
    body.SetName("CAsynTask");
    EXPECT_STREQ(body.GetName(), "CAsynTask");
}

uintptr_t g_seen[9];
// 99 stands for no call, as real counts run from 0 to 8.
uint32_t g_seenCount = 99;
template <typename... W>
void Record(W... words) {
    // The leading 0 keeps the array from being empty when there are no words; word i is therefore
    // at i + 1.
    const uintptr_t values[] = {0, words...};
    g_seenCount = sizeof...(W);
    for (uint32_t i = 0; i < sizeof...(W); ++i) {
        g_seen[i] = values[i + 1];
    }
}

TEST(CallWithArguments, PassesTheFirstCountWords) {
    const uintptr_t words[8] = {11, 22, 33, 44, 55, 66, 77, UINTPTR_MAX};
    using W = uintptr_t;
    // The index is the number of parameters, so functions[count] always matches the count passed
    // with it.
    const ThreadFunction functions[9] = {
        AsThreadFunction(&Record<>),
        AsThreadFunction(&Record<W>),
        AsThreadFunction(&Record<W, W>),
        AsThreadFunction(&Record<W, W, W>),
        AsThreadFunction(&Record<W, W, W, W>),
        AsThreadFunction(&Record<W, W, W, W, W>),
        AsThreadFunction(&Record<W, W, W, W, W, W>),
        AsThreadFunction(&Record<W, W, W, W, W, W, W>),
        AsThreadFunction(&Record<W, W, W, W, W, W, W, W>),
    };
    for (uint32_t count = 0; count <= 8; ++count) {
        g_seenCount = 99;
        CallWithArguments(functions[count], words, count);
        ASSERT_EQ(g_seenCount, count);
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(g_seen[i], words[i]) << "count " << count << " word " << i;
        }
    }
    g_seenCount = 99;
    CallWithArguments(functions[0], nullptr, 3);  // a null array counts as none
    EXPECT_EQ(g_seenCount, 0u);
    g_seenCount = 99;
    CallWithArguments(functions[8], words, 9);  // too many: nothing is called
    EXPECT_EQ(g_seenCount, 99u);
    CallWithArguments(nullptr, words, 0);  // no function: nothing happens
}

}  // namespace
