#pragma once

#include <cstdint>

// Key codes in the engine are the DirectInput key codes (scan-code set 1, extended keys with
// bit 7 set): the saved key assignments hold them, so the translation from SDL's USB-style
// scancodes has to be exact. Keys the DirectInput code set has no code for translate to 0.
//
// The translation is positional, as the scan codes are, with one exception: a Japanese
// keyboard has its own codes for the keys that carry "^", "@" and ":" where a US keyboard has
// "=", "[" and "'" (circumflex 0x90, at 0x91, colon 0x92). Whether a key is one of those is a
// question of the active layout, which is asked through a `KeyLayout`.

namespace platform::sdl {

// The key symbol (SDL_Keycode) the active layout gives an SDL_Scancode value.
using KeyLayout = int32_t (*)(int sdlScancode);

// The layout of the keyboard SDL reports (SDL_GetKeyFromScancode); before the video subsystem
// is up it knows no symbols, and the keys keep their US codes.
int32_t ActiveKeyLayout(int sdlScancode);

// DirectInput key code of an SDL_Scancode value under `layout`; 0 for keys without one and for
// values out of range.
uint8_t DikFromScancode(int sdlScancode, KeyLayout layout = ActiveKeyLayout);

// The SDL_Scancode value that translates to `dik` under `layout`, or 0 (SDL_SCANCODE_UNKNOWN)
// if none does. Where two scancodes share a code (the two mute keys; on a Japanese layout the
// circumflex key and previous track) the first one in the table wins, the main-block key
// before the media key.
int ScancodeFromDik(uint8_t dik, KeyLayout layout = ActiveKeyLayout);

}  // namespace platform::sdl
