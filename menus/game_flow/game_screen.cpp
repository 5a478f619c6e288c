#include "menus/game_flow/game_screen.h"

#include "game/ingame/game_parts.h"
#include "menus/save_data/common_data.h"
#include "ui/screen_system.h"

namespace {

CommonData* SaveDataOf(ScreenSystem* system) {
    return system != nullptr ? system->GetSaveData() : nullptr;
}

ActionScreen::Parts MakeParts(ScreenSystem* system, ActionScreenFlow* flow,
                              GameSaveRecord* saveRecord) {
    ActionScreen::Parts parts = MakeGameParts(system);
    parts.flow = flow;
    parts.saveRecord = saveRecord;
    // The record's own entries: a change made in the key configuration applies at once.
    if (CommonData* record = SaveDataOf(system)) {
        parts.inputConfig = record->inputConfig.entries.data();
    }
    return parts;
}

}  // namespace

GameScreenLinks::GameScreenLinks(ScreenSystem* system)
    : flow_(system), saveRecord_(SaveDataOf(system)) {}

GameScreen::GameScreen(ScreenSystem* system, const char* scriptName, const char* scriptArgument,
                       int32_t slot)
    : GameScreenLinks(system),
      ActionScreen(system, scriptName, scriptArgument, slot,
                   MakeParts(system, &flow_, &saveRecord_)) {}

void GameScreen::Unload() {
    // The roll may outlive this screen by a frame (the script can end the game on the roll's
    // last frame): it must not read a game that is gone.
    flow_.DetachStaffRoll();
    ActionScreen::Unload();
}
