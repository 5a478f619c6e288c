#include "game/commands/command_families.h"

namespace {

constexpr ScriptCommandSpec kCommands[] = {
    {"PlaySound", 22, 3, nullptr},
    {"PlaySoundInSpace", 23, 5, nullptr},
    {"SetSoundFilter", 24, 1, nullptr},
};

}  // namespace

ScriptCommandFamily SoundCommands() {
    return kCommands;
}
