#pragma once

// The in-game screen as the game is played: the action screen with the game's parts
// (game/ingame/game_parts.h), saving through the shared save record of the screen system,
// reading the saved key assignment, and handing over to the menus' screens. The flow and the
// save record belong to this screen, so every screen it pushes that holds on to it (the
// pause menu, the save-slot screen under it, the staff roll) finds them for as long as the
// game is there; the staff roll is detached when the game unloads.

#include <cstdint>

#include "game/ingame/action_screen.h"
#include "menus/game_flow/game_flow.h"
#include "menus/game_flow/save_record.h"

// What the game screen owns beyond the action screen; made first, so its parts can point at
// it when the action screen is made.
class GameScreenLinks {
protected:
    explicit GameScreenLinks(ScreenSystem* system);

    GameFlow flow_;
    CommonDataSaveRecord saveRecord_;
};

class GameScreen final : private GameScreenLinks, public ActionScreen {
public:
    // A new game from `scriptName` and its `scriptArgument` with slot -1, or a saved game
    // from `slot` (the names null), as ActionScreen takes them.
    GameScreen(ScreenSystem* system, const char* scriptName, const char* scriptArgument,
               int32_t slot);

    void Unload() override;

    GameFlow& Flow() { return flow_; }
    GameSaveRecord& SaveRecord() { return saveRecord_; }
};
