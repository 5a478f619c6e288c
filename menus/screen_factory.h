#pragma once

// The screens the title screen hands over to, made here and nowhere else, so the title
// needs none of their headers and a test sees one place where each is chosen.

#include <cstdint>

class ScreenBase;
class ScreenSystem;

// The in-game screen (menus/game_flow/game_screen.h): a new game from `field` and its
// `event` with slot -1, or a saved game from `slot` (field and event null).
ScreenBase* MakeGameScreen(ScreenSystem* system, const char* field, const char* event,
                           int32_t slot);
// The save-slot screen in its load mode, opened from the title (no in-game screen).
ScreenBase* MakeLoadScreen(ScreenSystem* system);
ScreenBase* MakeOptionScreen(ScreenSystem* system);
ScreenBase* MakeEndingListScreen(ScreenSystem* system);
ScreenBase* MakeSoundTestScreen(ScreenSystem* system);
