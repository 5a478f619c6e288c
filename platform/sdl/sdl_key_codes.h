#pragma once

#include <cstdint>

// Key codes in the engine are the DirectInput key codes (scan-code set 1, extended keys with
// bit 7 set): the saved key assignments hold them, so the translation from SDL's USB-style
// scancodes has to be exact. Keys the DirectInput code set has no code for translate to 0.

namespace platform::sdl {

// DirectInput key code of an SDL_Scancode value; 0 for keys without one and for values out of
// range.
uint8_t DikFromScancode(int sdlScancode);

// The SDL_Scancode value that translates to `dik`, or 0 (SDL_SCANCODE_UNKNOWN) if none does.
// Where two scancodes share a code (the two mute keys) the first one in the table wins.
int ScancodeFromDik(uint8_t dik);

}  // namespace platform::sdl
