#pragma once

#include "platform/clock.h"

namespace platform::sdl {

// The host's performance counter and sleep.
class SdlClock final : public Clock {
public:
    int64_t Counter() override;
    bool Frequency(int64_t& counts_per_second) override;
    void SleepMs(uint32_t milliseconds) override;
    // Sleeps are already fine-grained here; nothing to ask for.
    bool RequestTimerResolution(uint32_t milliseconds) override;
    LocalDateTime LocalTime() override;
    uint32_t SeedSeconds() override;
};

}  // namespace platform::sdl
