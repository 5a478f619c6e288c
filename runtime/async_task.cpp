/*
 * Runs posted functions on one worker thread, using a fixed array of slots in place of a queue.
 * Posting fills the first free slot, and the worker's pass calls each posted function with its
 * stored words and then frees the slot. A slot's function pointer hands it between the two
 * threads: it is written last on posting and cleared last after the run. Shutdown first drains the
 * slots, then raises the stop flag, and takes the worker down before the memory its passes read.
 */
#include "runtime/async_task.h"

#include <chrono>
#include <thread>

namespace {

CThreadTaskBase* g_service = nullptr;
std::atomic<bool> g_passGateOn{false};

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

void CTaskBase::Set(ThreadFunction function, uint32_t count, const uintptr_t* args) {
    count_ = count;
    // Unused words become zero: a count of 2 copies two and zeroes six. A count of 10 copies
    // eight, but count_ stays 10, so Execute still passes on the number the caller gave.
    const uint32_t kept = count < kMaxArguments ? count : kMaxArguments;
    for (uint32_t i = 0; i < kMaxArguments; ++i) {
        args_[i] = (args != nullptr && i < kept) ? args[i] : 0;
    }
    state_ = 2;
    reserved_ = 0;
    // The release store pairs with the acquire load in IsPosted and Execute, so a worker that sees
    // the function also sees its arguments.
    function_.store(function, std::memory_order_release);
}

void CTaskBase::Execute() {
    const ThreadFunction function = function_.load(std::memory_order_acquire);
    if (function == nullptr) {
        return;
    }
    CallWithArguments(function, args_, count_);
    // Freed only after the call returns, so a running task still counts as pending and Finalize
    // waits for it.
    Clear();
}

void CTaskBase::Clear() {
    state_ = 0;
    count_ = 0;
    for (uintptr_t& word : args_) {
        word = 0;
    }
    function_.store(nullptr, std::memory_order_release);
}

CThreadTaskBase::~CThreadTaskBase() {
    Finalize();
}

bool CThreadTaskBase::Initialize() {
    if (initialized_) {
        return true;
    }
    CMemory* pool = GetMemoryPool(MemoryPool::System);
    void* bytes = pool->Alloc(sizeof(CTaskBase) * kSlotCount, alignof(CTaskBase));
    if (bytes == nullptr) {
        return false;
    }
    slots_ = static_cast<CTaskBase*>(bytes);
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        ::new (&slots_[i]) CTaskBase();
    }
    slotCount_ = kSlotCount;
    stop_.store(false);
    idle_.store(false);

    // The slots and flags must be ready before the thread starts, because Run reads them from its
    // first pass.
    worker_ = NewInPool<CThreadLoop>(MemoryPool::System);
    if (worker_ != nullptr) {
        worker_->SetFunction(AsThreadFunction(&CThreadTaskBase::Run), 1,
                             reinterpret_cast<uintptr_t>(this));
        worker_->SetStarted(true);
        worker_->SetName("CThreadTaskBase::Run");
        if (CreateThreadObj(worker_, kWorkerStackBytes) >= 0) {
            initialized_ = true;
            return true;
        }
        DeleteInPool(MemoryPool::System, worker_);
    }
    // The worker could not be made or started: leave nothing behind.
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        slots_[i].~CTaskBase();
    }
    pool->Free(slots_);
    slotCount_ = 0;
    return false;
}

bool CThreadTaskBase::HasPendingTasks() const {
    for (uint32_t i = 0; i < slotCount_; ++i) {
        if (slots_[i].IsPosted()) {
            return true;
        }
    }
    return false;
}

bool CThreadTaskBase::PostWords(ThreadFunction function, uint32_t count, const uintptr_t* args) {
    if (slots_ == nullptr || slotCount_ == 0 || function == nullptr) {
        return false;
    }
    // Without a lock between finding a slot and filling it, this relies on a single posting
    // thread. Tasks need not run in posting order: if a pass has finished slot 0 but not 1 and 2,
    // A goes into slot 0 and B into slot 3, and B runs first.
    for (uint32_t i = 0; i < slotCount_; ++i) {
        if (!slots_[i].IsPosted()) {
            slots_[i].Set(function, count, args);
            return true;
        }
    }
    return false;
}

void CThreadTaskBase::Run(uintptr_t self) {
    auto* service = reinterpret_cast<CThreadTaskBase*>(self);
    if (service == nullptr || service->slots_ == nullptr) {
        return;
    }
    if (service->stop_.load(std::memory_order_acquire)) {
        // Finalize waits for a finished pass; a stop that comes before the first pass must
        // not leave it waiting forever.
        service->idle_.store(true, std::memory_order_release);
        return;
    }
    // Declared outside the branch so that a lock taken below is held until the whole pass ends.
    std::unique_lock<std::mutex> gate;
    if (g_passGateOn.load(std::memory_order_acquire) &&
        !service->draining_.load(std::memory_order_acquire)) {
        gate = std::unique_lock<std::mutex>(PassGate(), std::try_to_lock);
        if (!gate.owns_lock()) {
            // A skipped pass counts as finished too, so Finalize's wait on idle_ doesn't hang on
            // the gate.
            service->idle_.store(true, std::memory_order_release);
            return;
        }
    }
    for (uint32_t i = 0; i < service->slotCount_; ++i) {
        if (service->stop_.load(std::memory_order_acquire)) {
            break;
        }
        CTaskBase& slot = service->slots_[i];
        if (slot.IsPosted()) {
            slot.Execute();
        }
    }
    service->idle_.store(true, std::memory_order_release);
}

bool CThreadTaskBase::Finalize(std::chrono::milliseconds limit) {
    if (!initialized_) {
        return true;
    }
    using Clock = std::chrono::steady_clock;
    // No limit is the largest millisecond count, and adding that to the current time would
    // overflow.
    const bool limited = limit != kNoTimeLimit;
    const Clock::time_point deadline = limited ? Clock::now() + limit : Clock::time_point::max();
    // A task that never returns would otherwise hold the caller (the shutdown) for ever.
    const auto overdue = [&] { return limited && Clock::now() >= deadline; };
    // Must precede the wait: if the caller holds the gate, the worker would otherwise skip its
    // passes and the slots would never empty.
    draining_.store(true, std::memory_order_release);
    while (HasPendingTasks()) {
        if (overdue()) {
            draining_.store(false, std::memory_order_release);
            return false;
        }
        SleepMs(2);
    }
    stop_.store(true, std::memory_order_release);
    while (!idle_.load(std::memory_order_acquire)) {
        if (overdue()) {
            // Lowering the flag again lets later passes run tasks, as the service is to carry on.
            stop_.store(false, std::memory_order_release);
            draining_.store(false, std::memory_order_release);
            return false;
        }
        SleepMs(2);
    }
    worker_->Stop();
    DeleteInPool(MemoryPool::System, worker_);
    for (uint32_t i = 0; i < slotCount_; ++i) {
        slots_[i].Clear();
        // The slots were built in raw pool memory, so their destructors are called by hand before
        // it is freed.
        slots_[i].~CTaskBase();
    }
    GetMemoryPool(MemoryPool::System)->Free(slots_);
    slotCount_ = 0;
    initialized_ = false;
    stop_.store(false);
    draining_.store(false);
    return true;
}

std::mutex& CThreadTaskBase::PassGate() {
    static std::mutex gate;
    return gate;
}

void CThreadTaskBase::SetPassGateOn(bool on) {
    g_passGateOn.store(on, std::memory_order_release);
}

bool CAsynTask::Initialize() {
    if (g_service != nullptr) {
        return true;
    }
    CThreadTaskBase* service = PoolNew<CThreadTaskBase>();
    if (service == nullptr) {
        return false;
    }
    if (!service->Initialize()) {
        PoolDelete(service);
        return false;
    }
    service->GetWorker()->SetName("CAsynTask");
    // Set only once the worker has started, so Get and PostWords never reach a half-built service.
    g_service = service;
    return true;
}

bool CAsynTask::Finalize(std::chrono::milliseconds limit) {
    if (g_service == nullptr) {
        return true;
    }
    if (!g_service->Finalize(limit)) {
        // The worker still runs a task that uses the service: it must stay.
        return false;
    }
    PoolDelete(g_service);
    return true;
}

CThreadTaskBase* CAsynTask::Get() {
    return g_service;
}

bool CAsynTask::PostWords(ThreadFunction function, uint32_t count, const uintptr_t* args) {
    return g_service != nullptr && g_service->PostWords(function, count, args);
}
