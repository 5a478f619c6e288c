#pragma once

// The screens the title screen hands over to. Each is made here and nowhere else, so that a
// screen that cannot be made yet is a stand-in (menus/stand_in_screen.h) until its real screen
// replaces it in its one function.

#include <cstdint>

class ScreenBase;
class ScreenSystem;

// The in-game screen: a new game from `field` and its `event` with slot -1, or a saved game
// from `slot` (field and event null).
ScreenBase* MakeGameScreen(ScreenSystem* system, const char* field, const char* event,
                           int32_t slot);
// The save-slot screen in its load mode, opened from the title (no in-game screen).
ScreenBase* MakeLoadScreen(ScreenSystem* system);
ScreenBase* MakeOptionScreen(ScreenSystem* system);
ScreenBase* MakeEndingListScreen(ScreenSystem* system);
ScreenBase* MakeSoundTestScreen(ScreenSystem* system);
