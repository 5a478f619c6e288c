#include "menus/screen_factory.h"

#include <string>

#include "menus/stand_in_screen.h"

ScreenBase* MakeGameScreen(ScreenSystem* system, const char* field, const char* event,
                           int32_t slot) {
    std::string name = "ActionScreen:";
    name += field != nullptr ? field : "-";
    name += ':';
    name += event != nullptr ? event : "-";
    name += ':' + std::to_string(slot);
    return new StandInScreen(system, name, StandInScreen::Lifetime::kStays);
}

ScreenBase* MakeLoadScreen(ScreenSystem* system) {
    return new StandInScreen(system, "SaveSlotScreen:load", StandInScreen::Lifetime::kClosesAtOnce);
}

ScreenBase* MakeOptionScreen(ScreenSystem* system) {
    return new StandInScreen(system, "OptionScreen", StandInScreen::Lifetime::kClosesAtOnce);
}

ScreenBase* MakeEndingListScreen(ScreenSystem* system) {
    return new StandInScreen(system, "EndingListScreen", StandInScreen::Lifetime::kClosesAtOnce);
}

ScreenBase* MakeSoundTestScreen(ScreenSystem* system) {
    return new StandInScreen(system, "SoundTestScreen", StandInScreen::Lifetime::kClosesAtOnce);
}
