#include "game/commands/command_families.h"
#include "game/commands/command_helpers.h"

namespace {

using namespace commands;

CommandEnd WipeIn(Thread& thread) {
    if (thread.Screen() != nullptr) {
        thread.Screen()->Wipe().WipeIn(thread.ArgInt(0));
    }
    return CommandEnd::kAtOnce;
}

CommandEnd WipeOut(Thread& thread) {
    if (thread.Screen() != nullptr) {
        thread.Screen()->Wipe().WipeOut(thread.ArgInt(0));
    }
    return CommandEnd::kAtOnce;
}

// The speech balloon of a text above an object at an offset.
CommandEnd OpenBalloon(Thread& thread) {
    if (thread.Screen() != nullptr) {
        const Vector3 offset{thread.ArgTenths(1), thread.ArgTenths(2), 0.0f};
        thread.Screen()->OpenBalloon(thread.Arg(0).Text(), offset, thread.ArgInt(3));
    }
    return CommandEnd::kAtOnce;
}

// Shows a message; the caller goes on once it has been read (or, with no-wait, next frame).
CommandEnd SetText(Thread& thread) {
    ActionScreen* screen = thread.Screen();
    if (screen == nullptr) {
        return CommandEnd::kAtOnce;
    }
    if (thread.Step() == 0) {
        screen->SetText(thread.ArgInt(0), thread.ArgInt(1) != 0);
        return CommandEnd::kWaiting;
    }
    return screen->IsTextDone() ? CommandEnd::kAtOnce : CommandEnd::kWaiting;
}

// Closes the message window; the caller goes on once it is shut.
CommandEnd CloseText(Thread& thread) {
    ActionScreen* screen = thread.Screen();
    if (screen == nullptr) {
        return CommandEnd::kAtOnce;
    }
    if (thread.Step() == 0) {
        screen->CloseText();
    }
    return screen->MessageOpenness() == 0.0f ? CommandEnd::kAtOnce : CommandEnd::kWaiting;
}

CommandEnd SetSmoke(Thread& thread) {
    if (thread.Screen() != nullptr) {
        thread.Screen()->SetSmoke(thread.ArgBool(0));
    }
    return CommandEnd::kAtOnce;
}

// The staff roll plays over the game; the result is how long it lasts, in ms.
CommandEnd StaffRoll(Thread& thread) {
    if (thread.Screen() != nullptr) {
        const int32_t frames = thread.Screen()->PushStaffRoll();
        thread.SetResultInt(frames * 33);
    }
    return CommandEnd::kAtOnce;
}

CommandEnd EndGame(Thread& thread) {
    if (thread.Screen() != nullptr) {
        thread.Screen()->PushResult(thread.ArgInt(0));
    }
    return CommandEnd::kAtOnce;
}

// Only the two layouts there are: 0 the upper screen alone, 1 both.
CommandEnd SetDispType(Thread& thread) {
    if (thread.Screen() != nullptr) {
        thread.Screen()->SetDisplayLayout(thread.ArgInt(0));
    }
    return CommandEnd::kAtOnce;
}

constexpr ScriptCommandSpec kCommands[] = {
    {"WipeIn", 19, 1, WipeIn},           {"WipeOut", 20, 1, WipeOut},
    {"OpenBalloon", 32, 4, OpenBalloon}, {"SetText", 33, 2, SetText},
    {"CloseText", 34, 0, CloseText},     {"SetSmoke", 66, 2, SetSmoke},
    {"StaffRoll", 67, 1, StaffRoll},     {"EndGame", 68, 1, EndGame},
    {"SetDispType", 69, 1, SetDispType},
};

}  // namespace

ScriptCommandFamily ScreenCommands() {
    return kCommands;
}
