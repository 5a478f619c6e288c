#include "game/commands/command_families.h"

namespace {

constexpr ScriptCommandSpec kCommands[] = {
    {"SetState", 18, 2, nullptr},        {"ControlLock", 21, 1, nullptr},
    {"AddEnemy", 25, 7, nullptr},        {"DeleteEnemy", 26, 1, nullptr},
    {"SetTriggerEvent", 27, 3, nullptr}, {"SetObjectEnable", 31, 2, nullptr},
};

}  // namespace

ScriptCommandFamily ActorCommands() {
    return kCommands;
}
