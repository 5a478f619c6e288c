#include "sound/fill_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "runtime/async_task.h"
#include "sound/sound_resource.h"

namespace {

// The pause a pass takes after each burst of decoding, so that it never starves the game.
constexpr auto kFillPause = std::chrono::milliseconds(2);

}  // namespace

// One sound being filled, with the voices that wait for it.
struct SoundFillPool::Job : FillPassControl {
    Job(SoundFillPool* pool, CSoundResource* resource, CSoundHandle* voice)
        : pool(pool), resource(resource), voices{voice} {}

    bool StopRequested() const override { return stop.load(std::memory_order_acquire); }
    void Pause() override {
        std::unique_lock<std::mutex> lock(pool->mutex_);
        pool->changed_.wait_for(lock, kFillPause, [this] { return StopRequested(); });
    }

    SoundFillPool* const pool;
    CSoundResource* const resource;
    // Guarded by the pool's mutex.
    std::vector<CSoundHandle*> voices;
    bool busy = false;
    std::atomic<bool> stop{false};
};

SoundFillPool::SoundFillPool() : body_(this) {
    body_.SetName("DecodeThreadOnMemory");
}

SoundFillPool::~SoundFillPool() = default;

SoundFillPool& SoundFillPool::Shared() {
    // Never destroyed: voices reset during exit may still detach from it.
    static SoundFillPool* pool = new SoundFillPool;
    return *pool;
}

SoundFillPool::Job* SoundFillPool::FindLocked(const CSoundResource* resource) const {
    for (const std::unique_ptr<Job>& job : jobs_) {
        if (job->resource == resource) {
            return job.get();
        }
    }
    return nullptr;
}

void SoundFillPool::EraseLocked(Job* job) {
    auto it = std::find_if(jobs_.begin(), jobs_.end(),
                           [job](const std::unique_ptr<Job>& j) { return j.get() == job; });
    if (it != jobs_.end()) {
        jobs_.erase(it);
    }
}

void SoundFillPool::Attach(CSoundResource* resource, CSoundHandle* voice) {
    if (resource == nullptr || voice == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (Job* job = FindLocked(resource)) {
            if (std::find(job->voices.begin(), job->voices.end(), voice) == job->voices.end()) {
                job->voices.push_back(voice);
            }
        } else {
            jobs_.push_back(std::make_unique<Job>(this, resource, voice));
        }
    }
    Service();
}

void SoundFillPool::Detach(CSoundResource* resource, CSoundHandle* voice) {
    std::unique_lock<std::mutex> lock(mutex_);
    Job* job = FindLocked(resource);
    // The job may be gone (its fill ended) and another voice's may have taken its place.
    if (job == nullptr) {
        return;
    }
    auto it = std::find(job->voices.begin(), job->voices.end(), voice);
    if (it == job->voices.end()) {
        return;
    }
    job->voices.erase(it);
    if (!job->voices.empty()) {
        return;
    }
    job->stop.store(true, std::memory_order_release);
    changed_.notify_all();
    changed_.wait(lock, [job] { return !job->busy; });
    EraseLocked(job);
}

void SoundFillPool::Service() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (jobs_.empty() || thread_running_) {
            return;
        }
        thread_running_ = true;
    }
    // Only the game thread starts the thread, so no second start can come in between. The
    // body may still be on its way out of an earlier run; it holds no state of its own.
    ForgetEndedThreads();
    const int32_t id = CreateThreadObj(&body_, kThreadStackBytes);
    if (id >= 0) {
        started_ids_.push_back(id);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    thread_running_ = false;
    if (!worker_pass_posted_) {
        worker_pass_posted_ = CAsynTask::Post(AsThreadFunction(&SoundFillPool::WorkerPass), 1,
                                              reinterpret_cast<uintptr_t>(this));
    }
}

SoundFillPool::Job* SoundFillPool::NextJobLocked() {
    const size_t count = jobs_.size();
    for (size_t i = 0; i < count; ++i) {
        Job* job = jobs_[(next_job_ + i) % count].get();
        if (!job->busy && !job->StopRequested()) {
            next_job_ = (next_job_ + i + 1) % count;
            return job;
        }
    }
    return nullptr;
}

void SoundFillPool::RunPassLocked(std::unique_lock<std::mutex>& lock, Job* job) {
    job->busy = true;
    lock.unlock();
    const bool done = FillBufferPass(job->resource, *job);
    lock.lock();
    job->busy = false;
    // A stopped job is taken off by the Detach that stopped it, which waits for this.
    if (done && !job->StopRequested()) {
        EraseLocked(job);
    }
    changed_.notify_all();
}

void SoundFillPool::RunThread() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        Job* job = NextJobLocked();
        if (job == nullptr) {
            thread_running_ = false;
            changed_.notify_all();
            return;
        }
        RunPassLocked(lock, job);
    }
}

void SoundFillPool::WorkerPass(uintptr_t word) {
    auto* pool = reinterpret_cast<SoundFillPool*>(word);
    std::unique_lock<std::mutex> lock(pool->mutex_);
    if (Job* job = pool->NextJobLocked()) {
        pool->RunPassLocked(lock, job);
    }
    pool->worker_pass_posted_ = false;
}

void SoundFillPool::ForgetEndedThreads() {
    // Looking an ended thread up joins it and drops its record.
    started_ids_.erase(std::remove_if(started_ids_.begin(), started_ids_.end(),
                                      [](int32_t id) { return FindThreadObj(id) == nullptr; }),
                       started_ids_.end());
}

void SoundFillPool::JoinIdleThread() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!jobs_.empty()) {
            return;
        }
        // With no job left the thread is on its way out and says so at once.
        changed_.wait(lock, [this] { return !thread_running_; });
    }
    // Past that point the thread only returns, so this ends within moments. The limit only
    // guards against an id the thread list has since given to another thread.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        ForgetEndedThreads();
        if (started_ids_.empty() || std::chrono::steady_clock::now() > limit) {
            break;
        }
        std::this_thread::yield();
    }
    started_ids_.clear();
}

int SoundFillPool::JobCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(jobs_.size());
}

bool SoundFillPool::HasThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return thread_running_;
}
