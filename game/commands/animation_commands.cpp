#include "game/commands/command_families.h"

namespace {

constexpr ScriptCommandSpec kCommands[] = {
    {"PlayAnime", 7, 2, nullptr},        {"PlayAnimeLoop", 8, 3, nullptr},
    {"PlayAnimeNext", 9, 2, nullptr},    {"PlayAnimeNextLoop", 10, 3, nullptr},
    {"PlayAnimeSwitch", 11, 3, nullptr}, {"PlayAnimeStop", 12, 3, nullptr},
    {"GetAnimeName", 13, 1, nullptr},
};

}  // namespace

ScriptCommandFamily AnimationCommands() {
    return kCommands;
}
