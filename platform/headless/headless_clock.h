#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/clock.h"

namespace platform::headless {

// A clock that only moves when asked: sleeping advances it by the time slept and every read
// advances it by a small step, so a wait that spins on the counter still ends. Runs as fast as
// the machine allows.
//
// Once bound to a thread (the game thread of a headless run), only that thread moves it: reads
// on other threads see the counter as it is and their sleeps only yield, so the frame timing
// does not depend on how the task worker or the sound threads interleave with the frames.
class HeadlessClock final : public Clock {
public:
    static constexpr int64_t kDefaultFrequency = 1'000'000;  // counts per second
    static constexpr int64_t kDefaultReadStep = 50;          // counts per read
    static constexpr uint32_t kDefaultSeedSeconds = 1;
    static constexpr LocalDateTime kDefaultLocalTime{2026, 1, 1, 12, 0, 0};

    int64_t Counter() override;
    bool Frequency(int64_t& counts_per_second) override;
    void SleepMs(uint32_t milliseconds) override;
    bool RequestTimerResolution(uint32_t milliseconds) override;
    LocalDateTime LocalTime() override;
    uint32_t SeedSeconds() override;

    // Test controls.
    void SetFrequency(int64_t counts_per_second, bool available = true);
    void SetReadStep(int64_t counts) { read_step_.store(counts); }
    void Advance(int64_t counts) { counter_.fetch_add(counts); }
    // The counter without advancing it.
    int64_t Peek() const { return counter_.load(); }
    // Milliseconds slept on the bound thread (on any thread while unbound), and on the others.
    int64_t slept_ms() const { return slept_ms_.load(); }
    int64_t background_slept_ms() const { return background_slept_ms_.load(); }
    // From now on only the calling thread moves the clock.
    void BindToCurrentThread() { timing_thread_.store(std::this_thread::get_id()); }
    uint32_t requested_resolution() const { return requested_resolution_.load(); }
    void SetLocalTime(const LocalDateTime& time);
    void SetSeedSeconds(uint32_t seconds) { seed_seconds_.store(seconds); }

private:
    std::atomic<int64_t> counter_{0};
    std::atomic<int64_t> frequency_{kDefaultFrequency};
    std::atomic<bool> frequency_available_{true};
    std::atomic<int64_t> read_step_{kDefaultReadStep};
    std::atomic<int64_t> slept_ms_{0};
    std::atomic<int64_t> background_slept_ms_{0};
    std::atomic<std::thread::id> timing_thread_{};
    std::atomic<uint32_t> requested_resolution_{0};
    std::atomic<uint32_t> seed_seconds_{kDefaultSeedSeconds};
    mutable std::mutex local_time_lock_;
    LocalDateTime local_time_{kDefaultLocalTime};

    bool MovesOnThisThread() const;
};

}  // namespace platform::headless
