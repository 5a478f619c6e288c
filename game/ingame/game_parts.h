#pragma once

// The in-game screen's parts as the game plays them: the real player, enemies, effects, field
// objects and item menu behind the screen's links. The caller adds what belongs to the menus
// and the save data (the flow, the save record and the key assignment) before it builds the
// screen, since game/ never reaches into menus/.

#include "game/ingame/action_screen.h"

class ScreenSystem;

ActionScreen::Parts MakeGameParts(ScreenSystem* system);
