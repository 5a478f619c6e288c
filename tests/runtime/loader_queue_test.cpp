/*
 * Runs recording nodes through the loader queue and compares the order in which they are opened,
 * run, closed and deleted. The fakes write to a shared log from their hooks and destructors, so
 * one event list shows both execution and ownership: nodes are handed over with new and the queue
 * deletes them. The first group drains the queue on the test's own thread. The second pushes from
 * the test thread while the task worker drains, and reads the results once the queue shows empty.
 */
#include "runtime/loader_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/async_task.h"
#include "runtime/memory.h"
#include "runtime/thread.h"
#include "tests/support/worker_fixture.h"

namespace {

// What the fake nodes did, in order.
class Log {
public:
    // The task worker adds events while the test thread may be reading, hence the lock. Events
    // returns a copy, so the list can be compared without holding it.
    void Add(const std::string& event) {
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(event);
    }
    std::vector<std::string> Events() const {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> events_;
};

class FakeNode : public TlLoaderNode {
public:
    FakeNode(Log* log, std::string name, int32_t result = 0)
        : log_(log), name_(std::move(name)), result_(result) {}
    // Deleted through the base: the name (owned memory) must be released.
    ~FakeNode() override { log_->Add("~" + name_); }
    int32_t GetResult() const override { return result_; }
    void Execute() override {
        log_->Add(name_);
        if (onExecute) {
            onExecute(this);
        }
    }
    std::function<void(FakeNode*)> onExecute;

private:
    Log* log_;
    std::string name_;
    int32_t result_;
};

class FakePackage : public TlLoaderPacageNode {
public:
    FakePackage(Log* log, std::string name, std::atomic<bool>* open = nullptr)
        : log_(log), name_(std::move(name)), open_(open) {}
    ~FakePackage() override { log_->Add("~" + name_); }
    void Open() override {
        log_->Add("open " + name_);
        if (open_ != nullptr) {
            open_->store(true);
        }
    }
    void Close() override {
        if (open_ != nullptr) {
            open_->store(false);
        }
        log_->Add("close " + name_);
    }

private:
    Log* log_;
    std::string name_;
    std::atomic<bool>* open_;
};

class FakeClose : public TlLoaderPacageCloseNode {
public:
    explicit FakeClose(Log* log) : log_(log) {}
    // The fake has no action of its own: closing the package is the queue's work, so just the
    // deletion is logged.
    ~FakeClose() override { log_->Add("~C"); }

private:
    Log* log_;
};

using Events = std::vector<std::string>;

class LoaderQueueTest : public ::testing::Test {
protected:
    void Drain() {
        queue_.Pump();
        EXPECT_TRUE(queue_.IsEmpty());
        EXPECT_FALSE(queue_.HasOpenPackage());
    }
    // Declared before the queue so that it is destroyed after it, because node destructors write
    // to this log.
    Log log_;
    TlLoaderQueue queue_;
};

TEST_F(LoaderQueueTest, PackageStaysOpenUntilItsCloseNode) {
    queue_.Append(new FakePackage(&log_, "P"));
    queue_.Append(new FakeNode(&log_, "T"));
    queue_.Append(new FakeClose(&log_));
    queue_.Append(new FakeNode(&log_, "F"));
    Drain();
    // A plain node is deleted as soon as it has run, but P is kept after opening until the close
    // node comes up, and is closed and deleted before that node is.
    EXPECT_EQ(log_.Events(), (Events{"open P", "T", "~T", "close P", "~P", "~C", "F", "~F"}));
    EXPECT_EQ(queue_.GetLastResult(), 0);
}

TEST_F(LoaderQueueTest, PackageClosesAtTheEndOfTheQueue) {
    queue_.Append(new FakePackage(&log_, "P"));
    queue_.Append(new FakeNode(&log_, "T"));
    auto* finish = new FakeNode(&log_, "F");
    // The package is closed while the queue still shows the last node.
    finish->onExecute = [this](FakeNode*) { EXPECT_FALSE(queue_.IsEmpty()); };
    queue_.Append(finish);
    Drain();
    // Without a close node the end of the queue closes the package: F has run but is deleted only
    // after P, whereas T went right after running.
    EXPECT_EQ(log_.Events(), (Events{"open P", "T", "~T", "F", "close P", "~P", "~F"}));
}

TEST_F(LoaderQueueTest, AFailingNodeEndsThePass) {
    queue_.Append(new FakePackage(&log_, "P"));
    queue_.Append(new FakeNode(&log_, "X", 1));
    queue_.Append(new FakeNode(&log_, "F"));
    EXPECT_FALSE(queue_.Step());  // P
    EXPECT_FALSE(queue_.IsEmpty());
    EXPECT_TRUE(queue_.Step());  // X fails: the queue is empty afterwards
    EXPECT_TRUE(queue_.IsEmpty());
    EXPECT_FALSE(queue_.HasOpenPackage());
    EXPECT_EQ(queue_.GetLastResult(), 1);
    // A non-zero result ends the pass: P is closed and deleted, then X, and F is deleted without
    // having run, as the log has no plain F entry.
    EXPECT_EQ(log_.Events(), (Events{"open P", "X", "close P", "~P", "~X", "~F"}));

    // The failure stays the last result until the next node runs.
    queue_.Append(new FakeNode(&log_, "N"));
    EXPECT_EQ(queue_.GetLastResult(), 1);
    Drain();
    EXPECT_EQ(queue_.GetLastResult(), 0);
}

TEST_F(LoaderQueueTest, StepReportsEmptiness) {
    // Step returns whether the queue is empty afterwards, so it is true here and false below while
    // B still waits.
    EXPECT_TRUE(queue_.Step());
    queue_.Append(new FakeNode(&log_, "A"));
    queue_.Append(new FakeNode(&log_, "B"));
    EXPECT_FALSE(queue_.Step());
    EXPECT_TRUE(queue_.Step());
    EXPECT_TRUE(queue_.IsEmpty());
}

TEST_F(LoaderQueueTest, NextPackageReplacesTheCurrentOne) {
    queue_.Append(new FakePackage(&log_, "P1"));
    queue_.Append(new FakePackage(&log_, "P2"));
    queue_.Append(new FakeNode(&log_, "T"));
    queue_.Append(new FakeClose(&log_));
    // A close node with no package open does nothing.
    queue_.Append(new FakeClose(&log_));
    Drain();
    // At most one package is open at a time, so P1 is closed and deleted before P2 opens. The
    // second close node leaves nothing but its own deletion in the log.
    EXPECT_EQ(log_.Events(), (Events{"open P1", "close P1", "~P1", "open P2", "T", "~T", "close P2",
                                     "~P2", "~C", "~C"}));
}

TEST_F(LoaderQueueTest, InsertedNodesRunBeforeLaterAppends) {
    auto* model = new FakeNode(&log_, "M");
    // Insertions land right after the running node, so they go in reverse.
    model->onExecute = [this](FakeNode*) {
        // Each insertion pushes the earlier ones back, so these three run as mp, mat and the close
        // node, all ahead of the node appended after M.
        queue_.InsertNext(new FakeClose(&log_));
        queue_.InsertNext(new FakeNode(&log_, "mat"));
        queue_.InsertNext(new FakePackage(&log_, "mp"));
    };
    queue_.Append(model);
    queue_.Append(new FakeNode(&log_, "after"));
    Drain();
    EXPECT_EQ(log_.Events(), (Events{"M", "~M", "open mp", "mat", "~mat", "close mp", "~mp", "~C",
                                     "after", "~after"}));

    // Inserting behind the only node makes the insertion the tail.
    auto* last = new FakeNode(&log_, "L");
    last->onExecute = [this](FakeNode*) { queue_.InsertNext(new FakeNode(&log_, "tail")); };
    queue_.Append(last);
    queue_.Append(nullptr);
    Drain();
    EXPECT_EQ(log_.Events().back(), "~tail");
}

TEST_F(LoaderQueueTest, ClearDeletesWithoutRunning) {
    queue_.Append(new FakePackage(&log_, "P"));
    queue_.Append(new FakeNode(&log_, "A", 5));
    queue_.Step();
    queue_.Step();
    queue_.Append(new FakeNode(&log_, "B"));
    queue_.Append(new FakeNode(&log_, "C"));
    queue_.Clear();
    EXPECT_TRUE(queue_.IsEmpty());
    EXPECT_EQ(queue_.GetLastResult(), 5);
    const Events events = log_.Events();
    // Two deletions in a row show that neither node ran, since running C would put its name
    // between ~B and ~C. The result of 5 comes from A and survives because clearing runs no node.
    EXPECT_EQ(Events(events.end() - 2, events.end()), (Events{"~B", "~C"}));
}

// The real hand-over: batches pushed on this thread, drained by the task worker.
class LoaderQueueWorkerTest : public testsupport::TaskWorkerTestBase {
protected:
    static void WaitUntilEmpty(TlLoaderQueue* queue) {
        ASSERT_TRUE(testsupport::WaitFor([queue] { return queue->IsEmpty(); }));
    }
};

TEST_F(LoaderQueueWorkerTest, BatchesNeverSeeTheirPackageClosed) {
    TlLoaderQueue queue;
    Log log;
    std::atomic<bool> open{false};
    std::atomic<int> withoutPackage{0};
    std::atomic<int> ran{0};
    std::atomic<bool> loaded{false};
    // 20 batches of 20 textures give the 400 runs checked below. The textures of a batch sleep for
    // at least 1 ms in total, so stalls of 0 to 2 ms between pushes let the worker meet both a
    // filled and a drained queue.
    for (int batch = 0; batch < 20; ++batch) {
        std::vector<TlLoaderNode*> nodes;
        nodes.push_back(new FakePackage(&log, "P", &open));
        for (int i = 0; i < 20; ++i) {
            auto* texture = new FakeNode(&log, "T");
            texture->onExecute = [&](FakeNode*) {
                if (!open.load()) {
                    withoutPackage.fetch_add(1);
                }
                ran.fetch_add(1);
                // Let the worker catch up with this thread between batches.
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            };
            nodes.push_back(texture);
        }
        nodes.push_back(new FakeClose(&log));
        auto* finish = new FakeNode(&log, "F");
        finish->onExecute = [&](FakeNode*) { loaded.store(true, std::memory_order_release); };
        nodes.push_back(finish);
        // The batch goes in as a whole. With single pushes the worker could drain the package
        // before the first texture arrived, and since a package closes at the end of the queue,
        // that texture would find it shut.
        queue.PushBatch(nodes);
        // A stall on the game thread between batches.
        std::this_thread::sleep_for(std::chrono::milliseconds(batch % 3));
    }
    WaitUntilEmpty(&queue);
    // The nodes refer to locals of this test, so the worker must be done before those go out of
    // scope.
    WaitForWorker();
    EXPECT_TRUE(loaded.load(std::memory_order_acquire));
    EXPECT_EQ(ran.load(), 400);
    EXPECT_EQ(withoutPackage.load(), 0);
    EXPECT_FALSE(open.load());
    EXPECT_EQ(queue.GetLastResult(), 0);
}

TEST_F(LoaderQueueWorkerTest, EmptyQueueShowsTheLastResultAndAClosedPackage) {
    TlLoaderQueue queue;
    Log log;
    std::atomic<bool> open{false};
    for (int round = 0; round < 50; ++round) {
        queue.Push(new FakePackage(&log, "P", &open));
        queue.Push(new FakeNode(&log, "save", round % 2 == 0 ? 0 : 1));
        WaitUntilEmpty(&queue);
        // Once the queue shows empty, the result must be set, the package closed and the nodes
        // deleted. Results alternate between 0 and 1 so that a value left from the round before is
        // noticed, and 50 rounds vary the timing between the threads.
        EXPECT_EQ(queue.GetLastResult(), round % 2 == 0 ? 0 : 1) << round;
        EXPECT_FALSE(open.load()) << round;
        // Every node of the batch is gone too, the package included.
        EXPECT_EQ(log.Events().back(), "~save") << round;
    }
    WaitForWorker();
}

}  // namespace
