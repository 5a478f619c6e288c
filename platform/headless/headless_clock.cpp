/*
 * Simulates time with atomic counters that reads and sleeps push forward in place of waiting.
 * Counter and SleepMs first ask MovesOnThisThread, so a bound clock ignores other threads; the
 * local time has several fields and so sits under a mutex.
 */
#include "platform/headless/headless_clock.h"

#include <thread>

namespace platform::headless {

bool HeadlessClock::MovesOnThisThread() const {
    // A default-constructed id names no thread, which here means unbound: every thread moves the
    // clock.
    const std::thread::id bound = timing_thread_.load();
    return bound == std::thread::id() || bound == std::this_thread::get_id();
}

int64_t HeadlessClock::Counter() {
    if (!MovesOnThisThread()) {
        return counter_.load();
    }
    // Returns the value before the step, so a fresh clock reads 0, then 50.
    return counter_.fetch_add(read_step_.load());
}

bool HeadlessClock::Frequency(int64_t& counts_per_second) {
    if (!frequency_available_.load()) {
        return false;
    }
    counts_per_second = frequency_.load();
    return true;
}

void HeadlessClock::SleepMs(uint32_t milliseconds) {
    if (MovesOnThisThread()) {
        // Multiplying first keeps short sleeps from rounding to zero: 16 ms at 1,000,000 counts
        // per second adds 16000.
        counter_.fetch_add(static_cast<int64_t>(milliseconds) * frequency_.load() / 1000);
        slept_ms_.fetch_add(milliseconds);
    } else {
        background_slept_ms_.fetch_add(milliseconds);
    }
    // Lets other threads run, as a real sleep would, without waiting for real time.
    std::this_thread::yield();
}

bool HeadlessClock::RequestTimerResolution(uint32_t milliseconds) {
    requested_resolution_.store(milliseconds);
    return true;
}

LocalDateTime HeadlessClock::LocalTime() {
    std::lock_guard<std::mutex> guard(local_time_lock_);
    return local_time_;
}

uint32_t HeadlessClock::SeedSeconds() {
    return seed_seconds_.load();
}

void HeadlessClock::SetLocalTime(const LocalDateTime& time) {
    std::lock_guard<std::mutex> guard(local_time_lock_);
    local_time_ = time;
}

void HeadlessClock::SetFrequency(int64_t counts_per_second, bool available) {
    frequency_.store(counts_per_second);
    frequency_available_.store(available);
}

}  // namespace platform::headless
