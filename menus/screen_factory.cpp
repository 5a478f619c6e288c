/*
 * Creates the screens the title can open with new and hands each back as a plain ScreenBase
 * pointer; nothing here keeps hold of them.
 */
#include "menus/screen_factory.h"

#include "menus/game_flow/game_screen.h"
#include "menus/options/option_screen.h"
#include "menus/result/ending_list_screen.h"
#include "menus/save_slots/save_slot_screen.h"
#include "menus/sound_test/sound_test_screen.h"

ScreenBase* MakeGameScreen(ScreenSystem* system, const char* field, const char* event,
                           int32_t slot) {
    return new GameScreen(system, field, event, slot);
}

ScreenBase* MakeLoadScreen(ScreenSystem* system) {
    // The callback turns a picked slot into an in-game screen; null field and event mean a saved
    // game.
    return new SaveSlotScreen(system, SaveSlotScreen::kLoadMode, nullptr, [system](int32_t slot) {
        return MakeGameScreen(system, nullptr, nullptr, slot);
    });
}

ScreenBase* MakeOptionScreen(ScreenSystem* system) {
    return new OptionScreen(system);
}

ScreenBase* MakeEndingListScreen(ScreenSystem* system) {
    return new EndingListScreen(system);
}

ScreenBase* MakeSoundTestScreen(ScreenSystem* system) {
    return new SoundTestScreen(system);
}
