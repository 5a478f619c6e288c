#include "game/commands/command_families.h"
#include "game/commands/command_helpers.h"

namespace {

using namespace commands;

// The loads end one frame later, so the load is queued before the script goes on; the
// script load that follows replaces every thread anyway.
CommandEnd LoadScript(Thread& thread) {
    if (thread.Screen() != nullptr) {
        thread.Screen()->RequestScript(thread.Arg(0).Text(), thread.Arg(1).Text());
    }
    return CommandEnd::kNextFrame;
}

CommandEnd LoadField(Thread& thread) {
    if (thread.Screen() != nullptr) {
        thread.Screen()->LoadField(thread.Arg(0).Text(), thread.Arg(0).Text());
    }
    return CommandEnd::kNextFrame;
}

CommandEnd LoadField2(Thread& thread) {
    if (thread.Screen() != nullptr) {
        thread.Screen()->LoadField(thread.Arg(0).Text(), thread.Arg(1).Text());
    }
    return CommandEnd::kNextFrame;
}

// A sprite project (file, image package) for the field's objects.
CommandEnd LoadSsa(Thread& thread) {
    if (thread.Screen() != nullptr) {
        thread.Screen()->LoadSpriteProject(thread.Arg(0).Text(), thread.Arg(1).Text());
    }
    return CommandEnd::kNextFrame;
}

constexpr ScriptCommandSpec kCommands[] = {
    {"LoadScript", 15, 2, LoadScript},
    {"LoadField", 16, 1, LoadField},
    {"LoadField2", 17, 2, LoadField2},
    {"LoadSsa", 50, 2, LoadSsa},
};

}  // namespace

ScriptCommandFamily LoadCommands() {
    return kCommands;
}
