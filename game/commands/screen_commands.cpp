#include "game/commands/command_families.h"

namespace {

constexpr ScriptCommandSpec kCommands[] = {
    {"WipeIn", 19, 1, nullptr},  {"WipeOut", 20, 1, nullptr},   {"OpenBalloon", 32, 4, nullptr},
    {"SetText", 33, 2, nullptr}, {"CloseText", 34, 0, nullptr},
};

}  // namespace

ScriptCommandFamily ScreenCommands() {
    return kCommands;
}
