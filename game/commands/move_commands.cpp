#include <numbers>

#include "game/commands/command_families.h"
#include "game/commands/command_helpers.h"

namespace {

using namespace commands;

// Units per frame of a move written with the time -1: the kind's own walking pace.
double DefaultSpeed(Found::Kind kind) {
    return kind == Found::kPlayer ? 0.3 : 0.5;
}

void PlaceAt(const Found& found, const Vector3& target) {
    switch (found.kind) {
        case Found::kPlayer:
            found.player->SetPosition(target);
            break;
        case Found::kEnemy:
            found.enemy->Warp(target);
            break;
        case Found::kFieldObject:
            found.fieldObject->SetPosition(target);
            break;
        case Found::kNone:
            break;
    }
}

void SendToward(const Found& found, const Vector3& target, float speed) {
    switch (found.kind) {
        case Found::kPlayer:
            found.player->StartScriptWalk(target, speed);
            break;
        case Found::kEnemy:
            found.enemy->StartMove(speed, target);
            break;
        case Found::kFieldObject:
            found.fieldObject->SetMoveTarget(speed, target);
            break;
        case Found::kNone:
            break;
    }
}

// The move shared by MoveTo, MoveToObject and MoveAdd. Time 0 places the object; a timed move
// gives the time it takes in ms, which a script that wants to wait sleeps for.
CommandEnd Move(Thread& thread, const Found& found, const Vector3& target, int32_t ms) {
    ActionScreen& screen = *thread.Screen();
    const double distance = DistanceBetween(found.Position(), target);
    if (ms == 0 || (ms < 0 && ms != -1)) {
        // Only -1 asks for the walking pace; any other time below 0 has no pace to give.
        PlaceAt(found, target);
    } else if (distance == 0.0) {
        // Already there: the move takes no time (a pace would divide 0 by 0).
        PlaceAt(found, target);
        thread.SetResultInt(0);
    } else {
        const double speed = ms == -1 ? DefaultSpeed(found.kind) : distance / MoveFrames(ms);
        SendToward(found, target, static_cast<float>(speed));
        thread.SetResultInt(ms == -1 ? CutToInt(distance * 33.0 / speed)
                                     : CutToInt(MoveFrames(ms) * 33.0));
    }
    if (found.kind == Found::kPlayer && screen.TakeRelocateRequest()) {
        found.player->Relocate(screen.Camera());
    }
    return CommandEnd::kAtOnce;
}

CommandEnd MoveTo(Thread& thread) {
    if (thread.Screen() == nullptr) {
        return CommandEnd::kAtOnce;
    }
    const Found found = thread.Screen()->FindObject(thread.Arg(0).Text());
    if (!found) {
        return CommandEnd::kAtOnce;
    }
    return Move(thread, found, ArgTenths3(thread, 1), thread.ArgInt(4));
}

CommandEnd MoveToObject(Thread& thread) {
    if (thread.Screen() == nullptr) {
        return CommandEnd::kAtOnce;
    }
    ActionScreen& screen = *thread.Screen();
    const Found found = screen.FindObject(thread.Arg(0).Text());
    if (!found) {
        return CommandEnd::kAtOnce;
    }
    const Vector3 target = screen.ObjectPositionOrZero(thread.Arg(1).Text());
    return Move(thread, found, target, thread.ArgInt(2));
}

CommandEnd MoveAdd(Thread& thread) {
    if (thread.Screen() == nullptr) {
        return CommandEnd::kAtOnce;
    }
    const Found found = thread.Screen()->FindObject(thread.Arg(0).Text());
    if (!found) {
        return CommandEnd::kAtOnce;
    }
    const Vector3 target = Add(found.Position(), ArgTenths3(thread, 1));
    return Move(thread, found, target, thread.ArgInt(4));
}

// Turns an enemy or a field object by degrees over ms x 30 / 1000 frames; the player stays.
CommandEnd RotateAdd(Thread& thread) {
    if (thread.Screen() == nullptr) {
        return CommandEnd::kAtOnce;
    }
    const Found found = thread.Screen()->FindObject(thread.Arg(0).Text());
    const float toRadians = std::numbers::pi_v<float> / 180.0f;
    const Vector3 delta{static_cast<float>(thread.ArgInt(1)) * toRadians,
                        static_cast<float>(thread.ArgInt(2)) * toRadians,
                        static_cast<float>(thread.ArgInt(3)) * toRadians};
    const int32_t frames = FadeFrames(thread.ArgInt(4));
    if (found.kind == Found::kEnemy) {
        found.enemy->StartRotate(delta, frames);
    } else if (found.kind == Found::kFieldObject) {
        found.fieldObject->AddRotation(delta, frames);
    }
    return CommandEnd::kAtOnce;
}

// Scripts call it with the arguments of MoveTo, but scaling an object has no effect in the
// game: the call never ends, so a script that does not run it in parallel waits until it is
// interrupted or replaced, as the stored scripts expect.
CommandEnd ScaleTo(Thread& thread) {
    (void)thread;
    return CommandEnd::kWaiting;
}

// Fades an enemy's or a field object's colour to (r, g, b, a) / 255.
CommandEnd ColorTo(Thread& thread) {
    if (thread.Screen() == nullptr) {
        return CommandEnd::kAtOnce;
    }
    const Found found = thread.Screen()->FindObject(thread.Arg(0).Text());
    const float colour[4] = {static_cast<float>(thread.ArgInt(1)) / 255.0f,
                             static_cast<float>(thread.ArgInt(2)) / 255.0f,
                             static_cast<float>(thread.ArgInt(3)) / 255.0f,
                             static_cast<float>(thread.ArgInt(4)) / 255.0f};
    const int32_t frames = FadeFrames(thread.ArgInt(5));
    if (found.kind == Found::kEnemy) {
        found.enemy->StartColor(colour, frames);
    } else if (found.kind == Found::kFieldObject) {
        found.fieldObject->SetColorTo(colour, frames);
    }
    return CommandEnd::kAtOnce;
}

// The distance between two objects in tenths of a unit (a missing one stands at the origin).
CommandEnd Distance(Thread& thread) {
    if (thread.Screen() == nullptr) {
        return CommandEnd::kAtOnce;
    }
    ActionScreen& screen = *thread.Screen();
    const double distance = DistanceBetween(screen.ObjectPositionOrZero(thread.Arg(0).Text()),
                                            screen.ObjectPositionOrZero(thread.Arg(1).Text()));
    thread.SetResultInt(CutToInt(distance * 10.0));
    return CommandEnd::kAtOnce;
}

constexpr ScriptCommandSpec kCommands[] = {
    {"MoveTo", 1, 5, MoveTo},      {"MoveToObject", 2, 3, MoveToObject},
    {"MoveAdd", 3, 5, MoveAdd},    {"RotateAdd", 4, 5, RotateAdd},
    {"ScaleTo", 5, 5, ScaleTo},    {"ColorTo", 6, 6, ColorTo},
    {"Distance", 14, 3, Distance},
};

}  // namespace

ScriptCommandFamily MoveCommands() {
    return kCommands;
}
