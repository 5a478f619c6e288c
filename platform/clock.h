#pragma once

#include <cstdint>

namespace platform {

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
};

}  // namespace platform
