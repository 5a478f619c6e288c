#pragma once

#include <cstdint>

namespace platform {

// A calendar date and time of day as the host's local clock shows it.
struct LocalDateTime {
    int32_t year = 2000;  // e.g. 2026
    int32_t month = 1;    // 1 to 12
    int32_t day = 1;      // 1 to 31
    int32_t hour = 0;     // 0 to 23
    int32_t minute = 0;   // 0 to 59
    int32_t second = 0;   // 0 to 60
};

// The host's high-resolution counter and sleep, as the frame clock needs them.
class Clock {
public:
    virtual ~Clock() = default;

    // Current value of the monotonic counter.
    virtual int64_t Counter() = 0;
    // Counts per second of Counter(); false when the host cannot say.
    virtual bool Frequency(int64_t& counts_per_second) = 0;
    // Gives up the thread for about `milliseconds`.
    virtual void SleepMs(uint32_t milliseconds) = 0;
    // Asks for a scheduler granularity of `milliseconds` for the rest of the run; false when
    // refused.
    virtual bool RequestTimerResolution(uint32_t milliseconds) = 0;
    // The local date and time, as saves stamp it. What differs between a real run and a test
    // comes through here: the headless back end answers a fixed, settable value.
    virtual LocalDateTime LocalTime() = 0;
    // The wall clock in whole seconds, which seeds the game's random generator at start-up;
    // fixed and settable headless, so replays repeat.
    virtual uint32_t SeedSeconds() = 0;
};

}  // namespace platform
