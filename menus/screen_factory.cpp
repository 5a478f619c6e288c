#include "menus/screen_factory.h"

#include <string>

#include "menus/options/option_screen.h"
#include "menus/result/ending_list_screen.h"
#include "menus/save_slots/save_slot_screen.h"
#include "menus/sound_test/sound_test_screen.h"
#include "menus/stand_in_screen.h"

ScreenBase* MakeGameScreen(ScreenSystem* system, const char* field, const char* event,
                           int32_t slot) {
    // The in-game screen needs its parts and its flow assembled (game/ingame/ingame_links.h);
    // until then a stand-in takes its place.
    std::string name = "ActionScreen:";
    name += field != nullptr ? field : "-";
    name += ':';
    name += event != nullptr ? event : "-";
    name += ':' + std::to_string(slot);
    return new StandInScreen(system, name, StandInScreen::Lifetime::kStays);
}

ScreenBase* MakeLoadScreen(ScreenSystem* system) {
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
