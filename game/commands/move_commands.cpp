#include "game/commands/command_families.h"

namespace {

// Scripts call it with the arguments of MoveTo, but scaling an object has no effect in the
// game: the call never ends, so a script that does not run it in parallel waits until it is
// interrupted or replaced, as the stored scripts expect.
CommandEnd ScaleTo(ActionScriptManager::ExFunctionThread& thread) {
    (void)thread;
    return CommandEnd::kWaiting;
}

constexpr ScriptCommandSpec kCommands[] = {
    {"MoveTo", 1, 5, nullptr},    {"MoveToObject", 2, 3, nullptr}, {"MoveAdd", 3, 5, nullptr},
    {"RotateAdd", 4, 5, nullptr}, {"ScaleTo", 5, 5, ScaleTo},      {"ColorTo", 6, 6, nullptr},
    {"Distance", 14, 3, nullptr},
};

}  // namespace

ScriptCommandFamily MoveCommands() {
    return kCommands;
}
