#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <type_traits>

#include "runtime/thread.h"

// One task slot. A slot is free while its function is null; the function is stored last when
// a task is posted and cleared last after it has run, so it alone publishes the slot.
class CTaskBase {
public:
    static constexpr uint32_t kMaxArguments = 8;

    CTaskBase() = default;
    virtual ~CTaskBase() = default;
    CTaskBase(const CTaskBase&) = delete;
    CTaskBase& operator=(const CTaskBase&) = delete;

    void Set(ThreadFunction function, uint32_t count, const uintptr_t* args);
    void Execute();
    void Clear();
    bool IsPosted() const { return function_.load(std::memory_order_acquire) != nullptr; }

private:
    std::atomic<ThreadFunction> function_{nullptr};
    int32_t state_ = 0;
    uintptr_t reserved_ = 0;
    uint32_t count_ = 0;
    uintptr_t args_[kMaxArguments] = {};
};

// The task service: a worker thread that runs one pass over the slots every 2 ms.
class CThreadTaskBase : public CMemorySystem {
public:
    static constexpr uint32_t kSlotCount = 128;
    static constexpr size_t kWorkerStackBytes = 65536;
    // Finalize without a time limit.
    static constexpr std::chrono::milliseconds kNoTimeLimit = std::chrono::milliseconds::max();

    CThreadTaskBase() = default;
    ~CThreadTaskBase();
    CThreadTaskBase(const CThreadTaskBase&) = delete;
    CThreadTaskBase& operator=(const CThreadTaskBase&) = delete;

    // False when the slots or the worker could not be made or its thread did not start;
    // nothing is left behind then.
    bool Initialize();
    // Waits until every posted task has run, then stops the worker and drops the slots. True
    // once that is done (also when there was nothing to finalise). False when the tasks were
    // still not done after `limit`: the service is then left running as it was, so that a
    // later call can finish the job.
    bool Finalize(std::chrono::milliseconds limit = kNoTimeLimit);
    bool HasPendingTasks() const;
    // Fills the first free slot; false when there are no slots or all are taken.
    bool PostWords(ThreadFunction function, uint32_t count, const uintptr_t* args);

    // The pass gate: while it is on, the worker takes the gate's lock around each pass, and a
    // pass that finds the lock held is skipped. A headless run holds the lock while a frame
    // runs, so that what a frame queues runs between that frame and the next, at the same
    // point of the schedule on every run. The lock lives as long as the process, so a pass
    // that saw the gate on just before it went off still finds it. Finalize passes the gate
    // by: the shutdown drains the worker whoever holds the lock.
    static std::mutex& PassGate();
    static void SetPassGateOn(bool on);

    bool IsInitialized() const { return initialized_; }
    bool HasFinishedPass() const { return idle_.load(std::memory_order_acquire); }
    CThreadLoop* GetWorker() const { return worker_; }

    // The worker's function: one pass over the slots.
    static void Run(uintptr_t self);

private:
    CThreadLoop* worker_ = nullptr;
    CTaskBase* slots_ = nullptr;
    uint32_t slotCount_ = 0;
    bool initialized_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> idle_{false};
    std::atomic<bool> draining_{false};
};

namespace asyn_task_detail {
template <typename T>
uintptr_t ToWord(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<uintptr_t>(value);
    } else {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "task arguments are words");
        return static_cast<uintptr_t>(value);
    }
}
}  // namespace asyn_task_detail

// The program's one task service. Post is called on the game thread only.
class CAsynTask {
public:
    // Creates and starts the service once; a second call does nothing and returns true.
    static bool Initialize();
    // Runs every posted task, stops the worker and frees the service. False, with the service
    // left running, when the posted tasks were not done within `limit`.
    static bool Finalize(std::chrono::milliseconds limit = CThreadTaskBase::kNoTimeLimit);
    static CThreadTaskBase* Get();

    static bool PostWords(ThreadFunction function, uint32_t count, const uintptr_t* args);

    // Post(f, 0) or Post(f, 2, a, b): each argument becomes one word. count is stored as
    // given; a count above 8 keeps the first eight words and the task is dropped when its
    // turn comes.
    template <typename... Args>
    static bool Post(ThreadFunction function, uint32_t count, Args... args) {
        std::array<uintptr_t, sizeof...(Args) < 8 ? 8 : sizeof...(Args)> words{
            asyn_task_detail::ToWord(args)...};
        return PostWords(function, count, words.data());
    }
};
