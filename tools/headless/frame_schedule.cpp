#include "tools/headless/frame_schedule.h"

#include <chrono>
#include <thread>

#include "runtime/async_task.h"
#include "sound/fill_pool.h"

namespace headless {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Waits for `done` on the worker's behalf; false once the limit has passed. The worker sleeps
// 2 ms between its passes, so the condition comes within a few milliseconds of real time.
template <typename Done>
bool WaitUntil(Done done) {
    const auto give_up =
        SteadyClock::now() + std::chrono::seconds(FrameSchedule::kWorkLimitSeconds);
    while (!done()) {
        if (SteadyClock::now() >= give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace

FrameSchedule::FrameSchedule() {
    Hold();
    CThreadTaskBase::SetPassGateOn(true);
}

FrameSchedule::~FrameSchedule() {
    CThreadTaskBase::SetPassGateOn(false);
    Open();
}

void FrameSchedule::Hold() {
    if (!held_) {
        CThreadTaskBase::PassGate().lock();
        held_ = true;
    }
}

void FrameSchedule::Open() {
    if (held_) {
        held_ = false;
        CThreadTaskBase::PassGate().unlock();
    }
}

bool FrameSchedule::RunQueuedWork(int64_t frame, bool last, std::string& error) {
    Open();
    // A finished task clears its slot last, so once no slot is taken everything the frame
    // posted has run, with all it queued after itself.
    const bool done = WaitUntil([] {
        const CThreadTaskBase* worker = CAsynTask::Get();
        return worker == nullptr || !worker->HasPendingTasks();
    });
    if (!done) {
        error = "the task worker was still busy " + std::to_string(kWorkLimitSeconds) +
                " s after frame " + std::to_string(frame);
        return false;
    }
    if (!WaitForSoundFills(frame, error)) {
        return false;
    }
    if (!last) {
        // A pass that began while the gate was open ends before the lock is had, so no pass
        // can be under way when the next frame posts.
        Hold();
    }
    return true;
}

bool FrameSchedule::WaitForSoundFills(int64_t frame, std::string& error) {
    // Without a thread of its own a fill goes a pass per frame on the worker, which the wait
    // above has already run.
    const SoundFillPool& fills = SoundFillPool::Shared();
    if (!WaitUntil([&fills] { return fills.JobCount() == 0 || !fills.HasThread(); })) {
        error = "the music started by frame " + std::to_string(frame) + " was never decoded";
        return false;
    }
    return true;
}

}  // namespace headless
