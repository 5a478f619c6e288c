#include "platform/sdl/sdl_services.h"

#include <SDL2/SDL.h>

namespace platform::sdl {

SdlServices::SdlServices() {
    // The program decides on every close itself, and ends on signals the ordinary way.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Switching away from a full-screen window is handled by the program.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // EGL draws on the X11 window itself.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    ok_ = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    window_ = new SdlWindow();
    input_ = new SdlInput();
    audio_ = new SdlAudio();
}

SdlServices::~SdlServices() {
    if (installed_) {
        platform::Install(previous_);
    }
    delete audio_;
    delete input_;
    delete window_;
    SDL_Quit();
}

Services SdlServices::services() {
    Services s;
    s.clock = &clock_;
    s.window = window_;
    s.input = input_;
    s.audio = audio_;
    // ---- Back ends of further services: one assignment each, here. ----
    return s;
}

void SdlServices::Install() {
    if (!installed_) {
        previous_ = platform::Current();
        installed_ = true;
    }
    platform::Install(services());
}

}  // namespace platform::sdl
