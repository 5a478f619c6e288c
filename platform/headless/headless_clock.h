#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/clock.h"

namespace platform::headless {

// A clock that only moves when asked: sleeping advances it by the time slept and every read
// advances it by a small step, so a wait that spins on the counter still ends. Runs as fast as
// the machine allows.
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
    int64_t slept_ms() const { return slept_ms_.load(); }
    uint32_t requested_resolution() const { return requested_resolution_.load(); }
    void SetLocalTime(const LocalDateTime& time);
    void SetSeedSeconds(uint32_t seconds) { seed_seconds_.store(seconds); }

private:
    std::atomic<int64_t> counter_{0};
    std::atomic<int64_t> frequency_{kDefaultFrequency};
    std::atomic<bool> frequency_available_{true};
    std::atomic<int64_t> read_step_{kDefaultReadStep};
    std::atomic<int64_t> slept_ms_{0};
    std::atomic<uint32_t> requested_resolution_{0};
    std::atomic<uint32_t> seed_seconds_{kDefaultSeedSeconds};
    mutable std::mutex local_time_lock_;
    LocalDateTime local_time_{kDefaultLocalTime};
};

}  // namespace platform::headless
