#pragma once

#include <condition_variable>
#include <mutex>

namespace platform {

// A flag that one side raises and the other side consumes: a wait returns once it is
// raised and lowers it again, so each signal releases exactly one wait.
class AutoResetEvent {
public:
    void Signal();
    // Blocks until signalled.
    void Wait();
    // Waits at most `ms` milliseconds; true when the event was signalled.
    bool WaitFor(int ms);
    // True (and lowered) when the event is signalled now; never blocks.
    bool TryWait();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

}  // namespace platform
