/*
 * Answers time requests from SDL's performance counter and delay, and takes calendar time and seed
 * seconds from the C library.
 */
#include "platform/sdl/sdl_clock.h"

#include <SDL2/SDL_timer.h>

#include <ctime>

namespace platform::sdl {

int64_t SdlClock::Counter() {
    return static_cast<int64_t>(SDL_GetPerformanceCounter());
}

bool SdlClock::Frequency(int64_t& counts_per_second) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    // A zero rate would be useless as a divisor, so it is reported as failure and the output stays
    // untouched.
    if (frequency == 0) {
        return false;
    }
    counts_per_second = static_cast<int64_t>(frequency);
    return true;
}

void SdlClock::SleepMs(uint32_t milliseconds) {
    SDL_Delay(milliseconds);
}

bool SdlClock::RequestTimerResolution(uint32_t) {
    return true;
}

LocalDateTime SdlClock::LocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return LocalDateTime{};
    }
    // The C library counts years from 1900 and months from 0, so 100 and 0 become 2000 and 1.
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
}

uint32_t SdlClock::SeedSeconds() {
    // Keeps the low 32 bits of the time.
    return static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)));
}

}  // namespace platform::sdl
