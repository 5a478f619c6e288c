#include "platform/sdl/sdl_clock.h"

#include <SDL2/SDL_timer.h>

namespace platform::sdl {

int64_t SdlClock::Counter() {
    return static_cast<int64_t>(SDL_GetPerformanceCounter());
}

bool SdlClock::Frequency(int64_t& counts_per_second) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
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

}  // namespace platform::sdl
