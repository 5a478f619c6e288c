#include "game/commands/command_families.h"

namespace {

constexpr ScriptCommandSpec kCommands[] = {
    {"MoveCamera", 28, 6, nullptr},
    {"MoveCameraLimited", 29, 6, nullptr},
    {"ShakeCamera", 30, 3, nullptr},
};

}  // namespace

ScriptCommandFamily CameraCommands() {
    return kCommands;
}
