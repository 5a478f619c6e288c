#pragma once

#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_clock.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_window.h"
#include "platform/services.h"

namespace platform::sdl {

// The SDL2 back end as one set of services. Brings SDL's video up on construction (ok() says
// whether it came up) and down on destruction.
class SdlServices {
public:
    SdlServices();
    ~SdlServices();
    SdlServices(const SdlServices&) = delete;
    SdlServices& operator=(const SdlServices&) = delete;

    bool ok() const { return ok_; }
    SdlClock& clock() { return clock_; }
    SdlWindow& window() { return *window_; }
    SdlInput& input() { return *input_; }
    SdlAudio& audio() { return *audio_; }
    // ---- Back ends of further services: accessors go here. ----

    Services services();
    void Install();

private:
    bool ok_ = false;
    SdlClock clock_;
    SdlWindow* window_ = nullptr;
    SdlInput* input_ = nullptr;
    SdlAudio* audio_ = nullptr;
    // ---- Back ends of further services: one member each, here. ----

    Services previous_;
    bool installed_ = false;
};

}  // namespace platform::sdl
