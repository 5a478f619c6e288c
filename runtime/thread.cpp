/*
 * Runs engine bodies on pthreads and keeps one pool-allocated record per thread in a small shared
 * list. CreateThreadObj starts ThreadEntry, which calls the body's Run and then sets the record's
 * finished flag; later lookups or creations see that flag, join the thread and drop the record.
 * Stopping is cooperative: Stop raises a flag that Run has to poll, and repeats its wake until the
 * lookup finds no running thread. InitializeThreadList must come before any creation, because
 * without a list CreateThreadObj returns -1.
 */
#include "runtime/thread.h"

#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Its lock also guards the wakeCount_ of the records, not just the running flag.
ThreadWakeBlock g_wakeBlock;

// The list lock guards the list, its records and the next id. When both are needed it is
// taken before the wake block's lock.
std::mutex g_listLock;

// Entries are packed: slots 0 to count - 1 hold records, and removal closes the gap.
struct ThreadList {
    CThreadObj* records[kMaxEngineThreads];
    int count;
};
ThreadList* g_list = nullptr;
// Advances only after a successful start, so a failed start uses up no id; FinalizeThreadList sets
// it back to 0.
int32_t g_nextId = 0;

// Larger requests are a caller's mistake (and would overflow the scaling below).
constexpr size_t kMaxThreadStack = size_t{256} << 20;

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Image (libpng), zlib and Vorbis decoding run on engine threads, and those libraries keep
// large buffers on the stack: no engine thread gets less than this, whatever it asks for.
constexpr size_t kMinThreadStack = size_t{1} << 20;

// The stack sizes the engine asks for were chosen for 32-bit words; this build's frames are
// larger, and the sanitizers enlarge them again.
size_t EffectiveStackSize(size_t requested) {
    // A request of 64 KiB doubles to 128 KiB and is then raised to 1 MiB; a request of 1 MiB
    // becomes 2 MiB. The sanitizer factor applies after the floor, so it enlarges small requests
    // too.
    size_t size = requested * 2;
    if (size < kMinThreadStack) {
        size = kMinThreadStack;
    }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    size *= 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    size *= 8;
#endif
#endif
    // sysconf returns -1 when it has no value, hence the sign test before the cast to an unsigned
    // type.
    const long minimum = sysconf(_SC_THREAD_STACK_MIN);
    if (minimum > 0 && size < static_cast<size_t>(minimum)) {
        size = static_cast<size_t>(minimum);
    }
    const size_t page = 4096;
    // Rounds up to whole pages, since some systems reject other stack sizes: 5000 becomes 8192.
    return (size + page - 1) / page * page;
}

}  // namespace

// Gives the list functions access to the records' private fields.
class ThreadListAccess {
public:
    static void Init(CThreadObj* r, CThreadBase* body, int32_t id) {
        r->body_ = body;
        r->id_ = id;
        r->wakeCount_ = 0;
        r->wake_ = &g_wakeBlock;
    }
    // Init must have run first, because the new thread reads body_ at once. The size limit is
    // tested before EffectiveStackSize so that its multiplications cannot overflow. On failure
    // hasThread_ stays false and a later Close has nothing to join.
    static bool Start(CThreadObj* r, size_t stackSize) {
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) {
            return false;
        }
        bool ok = stackSize <= kMaxThreadStack &&
                  pthread_attr_setstacksize(&attr, EffectiveStackSize(stackSize)) == 0 &&
                  pthread_create(&r->thread_, &attr, &ThreadEntry, r) == 0;
        pthread_attr_destroy(&attr);
        r->hasThread_ = ok;
        return ok;
    }
    // Takes the wake block's lock itself, so the caller must not hold it. A record whose wake_ was
    // dropped by Close falls back to the shared block.
    static void WakeLocked(CThreadObj* r) {
        ThreadWakeBlock* wake = r->wake_ != nullptr ? r->wake_ : &g_wakeBlock;
        std::lock_guard<std::mutex> guard(wake->lock);
        wake->running = true;
        ++r->wakeCount_;
    }
    static CThreadBase* Body(CThreadObj* r) { return r->body_; }
    // The release store pairs with the acquire loads in Join and IsThreadFinished: whoever sees
    // the flag also sees everything Run wrote.
    static void MarkFinished(CThreadObj* r) { r->finished_.store(true, std::memory_order_release); }
};

namespace {

// Index of id in the list, or -1. Caller holds the list lock.
int IndexOfLocked(int32_t id) {
    // Joined records carry id -1, so a negative id must not be allowed to match one of them.
    if (g_list == nullptr || id < 0) {
        return -1;
    }
    for (int i = 0; i < g_list->count; ++i) {
        if (g_list->records[i]->GetId() == id) {
            return i;
        }
    }
    return -1;
}

// Caller holds the list lock. Close joins the thread, so callers first make sure that it has
// ended; otherwise the lock would be held for as long as Run lasts. Removing index 1 of 4 moves
// entries 2 and 3 down to 1 and 2 and nulls slot 3.
void RemoveAtLocked(int index) {
    CThreadObj* record = g_list->records[index];
    record->Close();
    PoolDelete(record);
    for (int i = index + 1; i < g_list->count; ++i) {
        g_list->records[i - 1] = g_list->records[i];
    }
    --g_list->count;
    g_list->records[g_list->count] = nullptr;
}

// Caller holds the list lock. An ended thread is joined in either mode, but its record leaves the
// list only with dropEnded; the result is null both ways.
CThreadObj* FindLocked(int32_t id, bool dropEnded) {
    const int index = IndexOfLocked(id);
    if (index < 0) {
        return nullptr;
    }
    CThreadObj* record = g_list->records[index];
    if (IsThreadFinished(record)) {
        if (dropEnded) {
            RemoveAtLocked(index);
        }
        return nullptr;
    }
    return record;
}

}  // namespace

ThreadWakeBlock& GetThreadWakeBlock() {
    return g_wakeBlock;
}

void CallWithArguments(ThreadFunction function, const uintptr_t* a, uint32_t count) {
    if (function == nullptr || count > 8) {
        return;
    }
    if (a == nullptr) {
        count = 0;
    }
    using W = uintptr_t;
    // Calling through a mismatched function type is undefined, so each count casts back to its own
    // signature. The count must therefore equal the function's real number of parameters.
    switch (count) {
        case 0:
            function();
            break;
        case 1:
            reinterpret_cast<void (*)(W)>(function)(a[0]);
            break;
        case 2:
            reinterpret_cast<void (*)(W, W)>(function)(a[0], a[1]);
            break;
        case 3:
            reinterpret_cast<void (*)(W, W, W)>(function)(a[0], a[1], a[2]);
            break;
        case 4:
            reinterpret_cast<void (*)(W, W, W, W)>(function)(a[0], a[1], a[2], a[3]);
            break;
        case 5:
            reinterpret_cast<void (*)(W, W, W, W, W)>(function)(a[0], a[1], a[2], a[3], a[4]);
            break;
        case 6:
            reinterpret_cast<void (*)(W, W, W, W, W, W)>(function)(a[0], a[1], a[2], a[3], a[4],
                                                                   a[5]);
            break;
        case 7:
            reinterpret_cast<void (*)(W, W, W, W, W, W, W)>(function)(a[0], a[1], a[2], a[3], a[4],
                                                                      a[5], a[6]);
            break;
        case 8:
            reinterpret_cast<void (*)(W, W, W, W, W, W, W, W)>(function)(a[0], a[1], a[2], a[3],
                                                                         a[4], a[5], a[6], a[7]);
            break;
    }
}

CThreadObj::~CThreadObj() {
    Close();
}

uint32_t CThreadObj::GetWakeCount() const {
    std::lock_guard<std::mutex> guard(g_wakeBlock.lock);
    return wakeCount_;
}

// Waits for Run to return but does not request a stop, so a polling body must have been told to
// stop beforehand. Clearing hasThread_ makes a repeated call harmless, as a pthread may be joined
// only once.
void CThreadObj::Join() {
    if (hasThread_) {
        if (!finished_.load(std::memory_order_acquire)) {
            ThreadListAccess::WakeLocked(this);
        }
        pthread_join(thread_, nullptr);
        hasThread_ = false;
    }
    id_ = -1;
}

void CThreadObj::Close() {
    Join();
    wakeCount_ = 0;
    wake_ = nullptr;
}

bool IsThreadFinished(CThreadObj* record) {
    if (record == nullptr || !record->hasThread_) {
        return true;
    }
    if (!record->finished_.load(std::memory_order_acquire)) {
        return false;
    }
    // Run has returned; the thread is only leaving its procedure, so this join is short.
    pthread_join(record->thread_, nullptr);
    // Keeps a later Join or Close from joining the same handle again.
    record->hasThread_ = false;
    return true;
}

// The flag is set last because it announces that Run is over. The record stays valid until this
// procedure returns, since the list functions join before they delete.
void* ThreadEntry(void* record) {
    auto* r = static_cast<CThreadObj*>(record);
    ThreadListAccess::Body(r)->Run();
    ThreadListAccess::MarkFinished(r);
    return nullptr;
}

void InitializeThreadList() {
    // Called before the lock is taken, because FinalizeThreadList locks the same non-recursive
    // mutex. Zeroed memory then serves as an empty list.
    FinalizeThreadList();
    std::lock_guard<std::mutex> guard(g_listLock);
    g_list =
        static_cast<ThreadList*>(GetMemoryPool(MemoryPool::System)->AllocZero(sizeof(ThreadList)));
}

void FinalizeThreadList() {
    ThreadList* list = nullptr;
    {
        // Detaching the list under the lock makes later lookups return null and creations return
        // -1, so nothing else reaches these records through the list while they are joined.
        std::lock_guard<std::mutex> guard(g_listLock);
        list = g_list;
        g_list = nullptr;
        g_nextId = 0;
    }
    if (list == nullptr) {
        return;
    }
    // Joined outside the list lock: a thread that is still finishing may need the lock (to wake
    // itself or to look up its record) before it can end.
    for (int i = 0; i < list->count; ++i) {
        CThreadObj* record = list->records[i];
        record->Close();
        PoolDelete(record);
    }
    GetMemoryPool(MemoryPool::System)->Free(list);
}

int32_t CreateThreadObj(CThreadBase* body, size_t stackSize) {
    if (body == nullptr) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(g_listLock);
    if (g_list == nullptr) {
        return -1;
    }
    // Runs backwards because removal shifts the later entries down. Dropping ended threads before
    // the capacity test lets their slots be reused.
    for (int i = g_list->count - 1; i >= 0; --i) {
        CThreadObj* record = g_list->records[i];
        if (record->GetId() < 0 || IsThreadFinished(record)) {
            RemoveAtLocked(i);
        }
    }
    if (g_list->count >= kMaxEngineThreads) {
        return -1;
    }
    CThreadObj* record = PoolNew<CThreadObj>();
    if (record == nullptr) {
        return -1;
    }
    {
        std::lock_guard<std::mutex> wakeGuard(g_wakeBlock.lock);
        g_wakeBlock.running = false;
    }
    const int32_t id = g_nextId;
    ThreadListAccess::Init(record, body, id);
    // The body knows its id before its thread first looks at it.
    body->id_.store(id, std::memory_order_release);
    // A restarted body still carries the request from its last Stop, which would end the new Run
    // at once.
    body->stopRequest_.store(false, std::memory_order_release);
    if (!ThreadListAccess::Start(record, stackSize)) {
        body->id_.store(-1, std::memory_order_release);
        PoolDelete(record);
        return -1;
    }
    ++g_nextId;
    // The thread may already be running here, but its lookups wait for the list lock held by this
    // function, so it cannot miss its own record.
    g_list->records[g_list->count++] = record;
    return id;
}

CThreadObj* FindThreadObj(int32_t id) {
    std::lock_guard<std::mutex> guard(g_listLock);
    return FindLocked(id, true);
}

CThreadObj* FindLiveThreadObj(int32_t id) {
    std::lock_guard<std::mutex> guard(g_listLock);
    return FindLocked(id, false);
}

int ThreadListCount() {
    std::lock_guard<std::mutex> guard(g_listLock);
    return g_list != nullptr ? g_list->count : 0;
}

void CThreadBase::Wake() {
    const int32_t id = GetId();
    if (id < 0 || !wait_) {
        return;
    }
    // Held until the wake is done, so that another thread cannot remove the record in between.
    std::lock_guard<std::mutex> guard(g_listLock);
    if (CThreadObj* record = FindLocked(id, true)) {
        ThreadListAccess::WakeLocked(record);
    }
}

void CThreadBase::SetName(const char* name) {
    if (name == nullptr) {
        name_[0] = '\0';
        return;
    }
    // Keeps at most 31 bytes; strncpy leaves longer names unterminated, which the next line makes
    // up for.
    std::strncpy(name_, name, sizeof(name_) - 1);
    name_[sizeof(name_) - 1] = '\0';
}

// Must be called from another thread: a body's own record never counts as finished while its Run
// is active. The callback runs on the calling thread with no list lock held, so it may use the
// list functions.
void CThreadBase::Stop(void (*callback)(uintptr_t), uintptr_t argument) {
    while (GetId() >= 0 && FindThreadObj(GetId()) != nullptr) {
        stopRequest_.store(true, std::memory_order_release);
        Wake();
        if (callback != nullptr) {
            callback(argument);
        }
        SleepMs(10);
    }
    {
        std::lock_guard<std::mutex> guard(g_listLock);
        const int index = IndexOfLocked(GetId());
        if (index >= 0) {
            RemoveAtLocked(index);
        }
    }
    id_.store(-1, std::memory_order_release);
    wait_ = true;
    started_.store(false, std::memory_order_release);
}

// The count is cut to the size of args_, so 5 becomes 2. These are plain fields, so set them
// before the thread starts, and again before each restart, because both Run versions clear them.
void CThreadFunctionBody::SetFunction(ThreadFunction function, uint32_t count, uintptr_t arg0,
                                      uintptr_t arg1) {
    function_ = function;
    args_[0] = arg0;
    args_[1] = arg1;
    count_ = count > 2 ? 2 : count;
}

void CThreadFunctionBody::CallFunction() {
    CallWithArguments(function_, args_, count_);
}

void CThreadFunctionBody::ClearFunction() {
    function_ = nullptr;
    args_[0] = 0;
    args_[1] = 0;
    count_ = 0;
}

// A stop requested before the thread gets here skips the call altogether.
void CThreadSingle::Run() {
    if (function_ != nullptr && !IsStopRequested()) {
        CallFunction();
    }
    ClearFunction();
}

void CThreadLoop::Run() {
    while (function_ != nullptr && !IsStopRequested()) {
        CallFunction();
        const int32_t id = GetId();
        // Uses the lookup that removes nothing, and that lookup has released the list lock before
        // the wake lock is taken. The flag is only cleared, not waited on: the loop keeps its own
        // pace.
        if (id >= 0 && TakesWakes() && FindLiveThreadObj(id) != nullptr) {
            std::lock_guard<std::mutex> guard(g_wakeBlock.lock);
            g_wakeBlock.running = false;
        }
        // The pause comes on top of the function's own running time, and a stop request is noticed
        // after it.
        SleepMs(2);
    }
    ClearFunction();
}
