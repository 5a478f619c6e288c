#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <type_traits>

#include "runtime/memory.h"

// A function run by a thread body or a task slot. Its real type takes as many uintptr_t
// words as the argument count says (void(), void(uintptr_t), ...); it is stored as this
// type and converted back before the call.
using ThreadFunction = void (*)();

template <typename... Words>
requires(std::is_same_v<Words, uintptr_t>&&...) && (sizeof...(Words) <= 8) ThreadFunction
    AsThreadFunction(void (*function)(Words...)) {
    return reinterpret_cast<ThreadFunction>(function);
}

// Calls function with the first count words of args. A null args counts as count 0; a null
// function or a count above 8 calls nothing.
void CallWithArguments(ThreadFunction function, const uintptr_t* args, uint32_t count);

inline constexpr int kMaxEngineThreads = 8;

// Shared by every thread record: the running flag that wakes set and loop bodies clear.
struct ThreadWakeBlock {
    std::mutex lock;
    bool running = false;
};
ThreadWakeBlock& GetThreadWakeBlock();

class CThreadBase;

// One entry of the engine thread list (System pool).
class CThreadObj : public CMemorySystem {
public:
    CThreadObj() = default;
    virtual ~CThreadObj();
    CThreadObj(const CThreadObj&) = delete;
    CThreadObj& operator=(const CThreadObj&) = delete;

    // Wakes and waits for a running thread, then clears the id and the handle.
    void Join();
    // Join, then drops the wake count and the wake block.
    void Close();

    int32_t GetId() const { return id_; }
    uint32_t GetWakeCount() const;

private:
    friend class ThreadListAccess;
    friend bool IsThreadFinished(CThreadObj* record);

    pthread_t thread_{};
    bool hasThread_ = false;
    std::atomic<bool> finished_{false};
    CThreadBase* body_ = nullptr;
    int32_t id_ = -1;
    uint32_t wakeCount_ = 0;
    ThreadWakeBlock* wake_ = nullptr;
};

// The body of an engine thread. Stopping is a polled request: Run ends when it sees it.
class CThreadBase {
public:
    CThreadBase() = default;
    virtual ~CThreadBase() = default;
    CThreadBase(const CThreadBase&) = delete;
    CThreadBase& operator=(const CThreadBase&) = delete;

    virtual void Run() = 0;

    void Wake();
    void SetName(const char* name);
    // Requests the stop and waits (10 ms at a time, calling callback(argument) each turn when
    // given) until the thread has ended; then the body can be started again.
    void Stop(void (*callback)(uintptr_t) = nullptr, uintptr_t argument = 0);

    int32_t GetId() const { return id_.load(std::memory_order_acquire); }
    const char* GetName() const { return name_; }
    bool IsStopRequested() const { return stopRequest_.load(std::memory_order_acquire); }
    bool IsStarted() const { return started_.load(std::memory_order_acquire); }
    void SetStarted(bool started) { started_.store(started, std::memory_order_release); }
    bool TakesWakes() const { return wait_; }

private:
    friend int32_t CreateThreadObj(CThreadBase* body, size_t stackSize);

    std::atomic<int32_t> id_{-1};
    bool wait_ = true;
    std::atomic<bool> started_{false};
    std::atomic<bool> stopRequest_{false};
    char name_[32] = {};
};

// A body that calls one function with up to two argument words.
class CThreadFunctionBody : public CThreadBase {
public:
    void SetFunction(ThreadFunction function, uint32_t count = 0, uintptr_t arg0 = 0,
                     uintptr_t arg1 = 0);
    ThreadFunction GetFunction() const { return function_; }

protected:
    void CallFunction();
    void ClearFunction();

    ThreadFunction function_ = nullptr;
    uintptr_t args_[2] = {};
    uint32_t count_ = 0;
};

// Calls its function once. A body whose work is a loop checks IsStopRequested itself.
class CThreadSingle : public CThreadFunctionBody {
public:
    void Run() override;
};

// Calls its function every 2 ms until a stop is requested.
class CThreadLoop : public CThreadFunctionBody {
public:
    void Run() override;
};

// The thread procedure: runs the body of the record it is given.
void* ThreadEntry(void* record);

// The engine thread list (at most eight live threads).
void InitializeThreadList();
void FinalizeThreadList();
// Starts body on a new thread with at least stackSize bytes of stack, and never less than
// 1 MiB (the image, zlib and Vorbis decoders run on these threads). Returns the new id, or
// -1 when the list does not exist, is full, or the thread could not be started.
int32_t CreateThreadObj(CThreadBase* body, size_t stackSize);
// The record of id, or null; a record whose thread has ended is closed and removed.
CThreadObj* FindThreadObj(int32_t id);
// The record of id whose thread still runs, or null; removes nothing.
CThreadObj* FindLiveThreadObj(int32_t id);
// True when the record's thread has ended (its handle is then closed) or has none.
bool IsThreadFinished(CThreadObj* record);
// Number of records in the list (ended threads not yet dropped included).
int ThreadListCount();
