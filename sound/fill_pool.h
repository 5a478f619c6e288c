#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/thread.h"

class CSoundResource;
class CSoundHandle;

// The background fill of streamed sounds (Ogg Vorbis, MML). One engine thread serves every
// sound that is being filled, a pass at a time in turn, and ends when none is left; so the
// sound threads never take more than one of the eight engine threads, however many voices
// play. When no engine thread can be had, each frame hands one pass to the task worker
// instead, so music is always filled. Nothing here polls: the thread runs only while there
// is work, and a stop wakes a pass out of its pause at once.
class SoundFillPool {
public:
    // Engine threads are asked for this much stack: the Vorbis decoder runs on it.
    static constexpr size_t kThreadStackBytes = 0x100000;

    SoundFillPool();
    ~SoundFillPool();
    SoundFillPool(const SoundFillPool&) = delete;
    SoundFillPool& operator=(const SoundFillPool&) = delete;

    // The pool the voices use.
    static SoundFillPool& Shared();

    // Game thread: `voice` has started playing `resource`, whose buffer is not wholly
    // filled yet. The fill goes on until it is done or every attached voice has detached.
    void Attach(CSoundResource* resource, CSoundHandle* voice);
    // Game thread: the voice stops. When it was the sound's last, the fill stops too; this
    // returns once no pass for the sound runs any more (at most one read later).
    void Detach(CSoundResource* resource, CSoundHandle* voice);
    // Game thread, every frame while a fill is due: starts the thread when there is work and
    // none runs; when no engine thread is free, posts one pass to the task worker.
    void Service();

    // Once nothing is being filled: waits for the thread to leave and joins it, so no
    // ended thread is left in the thread list (shutdown, after every voice is reset).
    // Does nothing while a fill is still due. Game thread.
    void JoinIdleThread();

    // Sounds being filled.
    int JobCount() const;
    // True while the pool's thread runs.
    bool HasThread() const;

private:
    struct Job;
    class ThreadBody : public CThreadBase {
    public:
        explicit ThreadBody(SoundFillPool* pool) : pool_(pool) {}
        void Run() override { pool_->RunThread(); }

    private:
        SoundFillPool* const pool_;
    };

    static void WorkerPass(uintptr_t pool);
    void RunThread();
    // The next job with a pass due, taken in turn; null when none.
    Job* NextJobLocked();
    // Runs one pass of `job` with the lock released meanwhile; the lock is held again on
    // return.
    void RunPassLocked(std::unique_lock<std::mutex>& lock, Job* job);
    void EraseLocked(Job* job);
    Job* FindLocked(const CSoundResource* resource) const;
    void ForgetEndedThreads();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Job>> jobs_;
    size_t next_job_ = 0;
    bool thread_running_ = false;
    bool worker_pass_posted_ = false;
    // Ids of the threads started here whose records may still be in the thread list (game
    // thread only): an ended thread is joined when the list next sees it ended.
    std::vector<int32_t> started_ids_;
    ThreadBody body_;
};
