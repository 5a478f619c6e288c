/*
 * Signal sets one flag and wakes one waiter, and the wait that sees the flag clears it, so several
 * signals before a wait let just one through.
 */
#include "platform/audio/auto_reset_event.h"

#include <chrono>

namespace platform {

void AutoResetEvent::Signal() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
    }
    cv_.notify_one();
}

void AutoResetEvent::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers both a signal sent before the wait began and spurious wake-ups.
    cv_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
}

bool AutoResetEvent::WaitFor(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return signalled_; })) {
        return false;
    }
    signalled_ = false;
    return true;
}

bool AutoResetEvent::TryWait() {
    std::lock_guard<std::mutex> lock(mutex_);
    bool was = signalled_;
    signalled_ = false;
    return was;
}

}  // namespace platform
