#include "game/commands/command_families.h"

namespace {

constexpr ScriptCommandSpec kCommands[] = {
    {"LoadScript", 15, 2, nullptr},
    {"LoadField", 16, 1, nullptr},
    {"LoadField2", 17, 2, nullptr},
};

}  // namespace

ScriptCommandFamily LoadCommands() {
    return kCommands;
}
