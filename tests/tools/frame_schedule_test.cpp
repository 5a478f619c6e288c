// The frame schedule of headless runs: the task worker's passes wait while a frame runs, the
// work a frame queued is done before the next one, and the worker's sleeps leave the frame
// clock where it is.
#include "tools/headless/frame_schedule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "menus/save_data/common_data.h"
#include "menus/save_data/save_data_loaders.h"
#include "platform/headless/headless_services.h"
#include "runtime/async_task.h"
#include "runtime/loader_queue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/worker_fixture.h"

namespace {

// A node that notes the thread it ran on and, once, queues a follower right after itself.
class NotingNode final : public TlLoaderNode {
public:
    NotingNode(std::vector<std::thread::id>* ran, bool follow) : ran_(ran), follow_(follow) {}
    void Execute() override {
        ran_->push_back(std::this_thread::get_id());
        if (follow_) {
            GetQueue()->InsertNext(new NotingNode(ran_, false));
        }
    }

private:
    std::vector<std::thread::id>* ran_;
    bool follow_;
};

void NoteTask(uintptr_t flag) {
    reinterpret_cast<std::atomic<bool>*>(flag)->store(true);
}

class FrameScheduleTest : public testsupport::TaskWorkerTestBase {};

TEST_F(FrameScheduleTest, APassWaitsWhileTheFrameHoldsTheGate) {
    std::atomic<bool> ran{false};
    {
        headless::FrameSchedule schedule;
        ASSERT_TRUE(CAsynTask::Post(AsThreadFunction(&NoteTask), 1, &ran));
        // A pass run by hand on another thread meets the held gate and leaves the task.
        std::thread pass(
            [] { CThreadTaskBase::Run(reinterpret_cast<uintptr_t>(CAsynTask::Get())); });
        pass.join();
        EXPECT_FALSE(ran.load());
        EXPECT_TRUE(CAsynTask::Get()->HasPendingTasks());
        std::string error;
        ASSERT_TRUE(schedule.RunQueuedWork(0, false, error)) << error;
        EXPECT_TRUE(ran.load());
        EXPECT_FALSE(CAsynTask::Get()->HasPendingTasks());
    }
    // Without a schedule the worker is free again.
    std::atomic<bool> later{false};
    ASSERT_TRUE(CAsynTask::Post(AsThreadFunction(&NoteTask), 1, &later));
    EXPECT_TRUE(testsupport::WaitFor(later));
}

TEST_F(FrameScheduleTest, WhatAFrameQueuedIsDoneOnTheWorkerBeforeTheNextFrame) {
    headless::FrameSchedule schedule;
    std::vector<std::thread::id> ran;
    TlLoaderQueue queue;
    for (int frame = 0; frame < 3; ++frame) {
        queue.PushBatch({new NotingNode(&ran, true), new NotingNode(&ran, false)});
        std::string error;
        ASSERT_TRUE(schedule.RunQueuedWork(frame, frame == 2, error)) << error;
        EXPECT_TRUE(queue.IsEmpty());
        EXPECT_EQ(ran.size(), 3u * static_cast<size_t>(frame + 1));
    }
    for (const std::thread::id id : ran) {
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST_F(FrameScheduleTest, TheWorkersSleepsAndTheSavePausesLeaveTheFrameClock) {
    platform::headless::HeadlessServices services;
    services.Install();
    services.clock().BindToCurrentThread();
    const int64_t before = services.clock().Peek();
    testsupport::TempDir dir;
    CommonData record;
    record.Reset();
    // No sleeper of its own: the pauses go to the platform clock.
    record.SetFolder(SaveFolder(dir.path().u16string()));
    headless::FrameSchedule schedule;
    TlLoaderQueue queue;
    queue.PushBatch({new SlotListSaveLoader(&record), new SystemDataSaveLoader(&record)});
    std::string error;
    ASSERT_TRUE(schedule.RunQueuedWork(0, true, error)) << error;
    EXPECT_EQ(queue.GetLastResult(), 0);
    EXPECT_EQ(services.clock().background_slept_ms(), 2 * 300 * 2);
    EXPECT_EQ(services.clock().slept_ms(), 0);
    EXPECT_EQ(services.clock().Peek(), before);
    // The bound thread still moves it.
    services.clock().SleepMs(2);
    EXPECT_EQ(services.clock().Peek(), before + 2000);
}

}  // namespace
