#include "game/ingame/game_parts.h"

ActionScreen::Parts MakeGameParts(ScreenSystem* system) {
    (void)system;
    // The screen makes its own message text, game-over animation and area-map link when they
    // are not given.
    return ActionScreen::Parts{};
}
