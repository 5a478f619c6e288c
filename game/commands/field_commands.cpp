/*
 * Script commands that change the field and what stands in it: mesh draw types, lights, collision,
 * footsteps, water and effects. Each handler reads its arguments from the thread, passes them to
 * the screen's field or effects and ends at once without setting a result. With no screen they do
 * nothing.
 */
#include "game/commands/command_families.h"
#include "game/commands/command_helpers.h"

namespace {

using namespace commands;

CommandEnd SetModelObjectType(Thread& thread) {
    if (thread.Screen() != nullptr) {
        thread.Screen()->Field().SetMeshDrawType(thread.Arg(0).Text(),
                                                 static_cast<uint8_t>(thread.ArgInt(1)));
    }
    return CommandEnd::kAtOnce;
}

// The cast keeps the bits of a negative argument: -1 arrives as 0xFFFFFFFF.
CommandEnd UpdateLight(Thread& thread) {
    if (thread.Screen() != nullptr) {
        thread.Screen()->Field().UpdateLight(static_cast<uint32_t>(thread.ArgInt(0)),
                                             thread.ArgBool(1));
    }
    return CommandEnd::kAtOnce;
}

// The layers' cross-fade to value / 255 over ms (33 frames a second).
CommandEnd SetSubLightRate(Thread& thread) {
    if (thread.Screen() != nullptr) {
        thread.Screen()->Field().SetSubLightRate(thread.ArgInt(0), thread.ArgInt(1));
    }
    return CommandEnd::kAtOnce;
}

// A vertical post from the object's feet up by the height.
CommandEnd AddCollisionWall(Thread& thread) {
    ActionScreen* screen = thread.Screen();
    if (screen == nullptr) {
        return CommandEnd::kAtOnce;
    }
    const Found found = screen->FindObject(thread.Arg(0).Text());
    // A missing object adds no wall, whereas SetEffect falls back to the origin.
    if (found) {
        const Vector3 foot = found.Position();
        // The height is in tenths of a unit, so 25 puts the top 2.5 above the foot.
        const Vector3 top = Add(foot, {0.0f, thread.ArgTenths(1), 0.0f});
        screen->Field().Collision().AddWall(foot, top);
    }
    return CommandEnd::kAtOnce;
}

// Kept as the byte the game save holds, so a continued game steps the same.
CommandEnd SetFootstepSound(Thread& thread) {
    if (thread.Screen() != nullptr) {
        // Cut to a byte once, so the screen and the field get the same value: 257 becomes 1 in
        // both.
        const uint8_t kind = static_cast<uint8_t>(thread.ArgInt(0));
        thread.Screen()->SetFootstepKind(kind);
        thread.Screen()->Field().SetFootstepKind(kind);
    }
    return CommandEnd::kAtOnce;
}

CommandEnd SetWaterHeight(Thread& thread) {
    if (thread.Screen() != nullptr) {
        // Whole units here, not the tenths used for the wall height and the effect offset.
        thread.Screen()->Field().SetWaterHeight(static_cast<float>(thread.ArgInt(0)));
    }
    return CommandEnd::kAtOnce;
}

// At an object (the origin when there is none) plus an offset.
CommandEnd SetEffect(Thread& thread) {
    ActionScreen* screen = thread.Screen();
    // A screen can be without effects, so both are checked before Spawn.
    if (screen == nullptr || screen->Effects() == nullptr) {
        return CommandEnd::kAtOnce;
    }
    // Arguments 2 to 4 are the offset in tenths: 20, 0, 0 beside an object at x 5 spawns at x 7.
    const Vector3 at =
        Add(screen->ObjectPositionOrZero(thread.Arg(1).Text()), ArgTenths3(thread, 2));
    screen->Effects()->Spawn(thread.ArgInt(0), at);
    return CommandEnd::kAtOnce;
}

// The ids have gaps because other families hold those between. Place files rows by id, so the
// order here does not matter.
constexpr ScriptCommandSpec kCommands[] = {
    {"SetModelObjectType", 41, 2, SetModelObjectType},
    {"UpdateLight", 51, 2, UpdateLight},
    {"SetSubLightRate", 52, 2, SetSubLightRate},
    {"AddCollisionWall", 53, 2, AddCollisionWall},
    {"SetFootstepSound", 57, 1, SetFootstepSound},
    {"SetWaterHeight", 61, 1, SetWaterHeight},
    {"SetEffect", 62, 5, SetEffect},
};

}  // namespace

ScriptCommandFamily FieldCommands() {
    return kCommands;
}
