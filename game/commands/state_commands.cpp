/*
 * Lets scripts read and change the game's state: flags, lamp, alert, control lock, music index,
 * area, objective and visited rooms. Handlers take the ActionScreen from the Thread and go through
 * it to the player or the area map, either of which can be absent. Setters then do nothing, while
 * the flag getters answer false. SetExOperation is the one command here that can hold the script;
 * the others finish in a single call.
 */
#include "game/commands/command_families.h"
#include "game/commands/command_helpers.h"

namespace {

using namespace commands;

// The player's crouching lamp switch, played when a script turns the lamp on or off.
constexpr int32_t kLampOnAnimation = 49;
constexpr int32_t kLampOffAnimation = 50;
// The rooms the area map keeps a visited flag for.
constexpr int32_t kRoomCount = 256;

// Must pass before the index is cast to size_t, since a negative index would turn into a huge one.
bool IsGameFlag(int32_t index) {
    return index >= 0 && index < ActionScreen::kGameFlagCount;
}

bool IsRoom(int32_t room) {
    return room >= 0 && room < kRoomCount;
}

CommandEnd GetFlag(Thread& thread) {
    const int32_t index = thread.ArgInt(0);
    // The order of the tests matters: the screen and the index are checked before the flag is
    // read. A missing screen or a refused index gives false, so the script gets a result either
    // way.
    const bool set = thread.Screen() != nullptr && IsGameFlag(index) &&
                     thread.Screen()->GameFlags()[static_cast<size_t>(index)] != 0;
    thread.SetResultBool(set);
    return CommandEnd::kAtOnce;
}

CommandEnd SetFlag(Thread& thread) {
    const int32_t index = thread.ArgInt(0);
    if (thread.Screen() != nullptr && IsGameFlag(index)) {
        // Stores exactly 0 or 1, though GetFlag takes any nonzero byte as set.
        thread.Screen()->GameFlags()[static_cast<size_t>(index)] = thread.ArgBool(1) ? 1 : 0;
    }
    return CommandEnd::kAtOnce;
}

CommandEnd SetEventSkip(Thread& thread) {
    if (thread.Screen() != nullptr) {
        thread.Screen()->SetEventSkip(thread.ArgBool(0));
    }
    return CommandEnd::kAtOnce;
}

// Mode 0 holds the script until the player presses cancel. No other mode has anything that
// would ever end it, so any other mode only forbids the skip and lets the script go on.
CommandEnd SetExOperation(Thread& thread) {
    ActionScreen* screen = thread.Screen();
    if (screen == nullptr) {
        return CommandEnd::kAtOnce;
    }
    // Step 0 is the first pass, which sets the mode. Later passes skip this block and only poll,
    // so the mode is not set again while the script waits.
    if (thread.Step() == 0) {
        const int32_t mode = thread.ArgInt(0);
        if (mode != 0) {
            // Uses -1, the same value the poll below takes as the end of the operation.
            screen->SetExOperation(-1);
            return CommandEnd::kAtOnce;
        }
        screen->SetExOperation(mode);
        return CommandEnd::kWaiting;
    }
    // The wait ends when the screen's mode has become -1; nothing in this handler brings that
    // about.
    return screen->OperationMode() == -1 ? CommandEnd::kAtOnce : CommandEnd::kWaiting;
}

// Argument 0 selects what is read, with the same numbers as SetGameState where both have a case.
// Number 5 can be set but not read. An unlisted number, or a missing screen, leaves the thread's
// result untouched instead of setting false.
CommandEnd GetGameState(Thread& thread) {
    ActionScreen* screen = thread.Screen();
    if (screen == nullptr) {
        return CommandEnd::kAtOnce;
    }
    PlayerLink* player = screen->Player();
    switch (thread.ArgInt(0)) {
        case 0:
            // Without a player the lamp reads as off, and the two player states below read as
            // false in the same way.
            thread.SetResultBool(player != nullptr && player->IsLampOn());
            break;
        case 1:
            thread.SetResultBool(screen->Alert());
            break;
        case 2:
            thread.SetResult(screen->ScriptName());
            break;
        case 3:
            thread.SetResultBool(player != nullptr && player->IsLampDisabled());
            break;
        case 4:
            thread.SetResultBool(player != nullptr && player->GetControlLock());
            break;
        case 6:
            thread.SetResultInt(screen->MusicIndex());
            break;
        case 7:
            thread.SetResult("0");
            break;
        default:
            break;
    }
    return CommandEnd::kAtOnce;
}

CommandEnd SetGameState(Thread& thread) {
    ActionScreen* screen = thread.Screen();
    if (screen == nullptr) {
        return CommandEnd::kAtOnce;
    }
    PlayerLink* player = screen->Player();
    // Argument 1 is read both ways up front because the cases differ: the switches use the bool,
    // while dark fade, music and display use the number.
    const bool isTrue = thread.ArgBool(1);
    const int32_t value = thread.ArgInt(1);
    switch (thread.ArgInt(0)) {
        case 0:
            // The switch animation turns the lamp; one already as asked stays as it is.
            if (player != nullptr && isTrue != player->IsLampOn()) {
                player->PlayAnimeIndex(isTrue ? kLampOnAnimation : kLampOffAnimation);
            }
            break;
        case 1:
            // The alert is kept in two places. The screen's copy is the one GetGameState reads, so
            // it is set even when there is no player.
            screen->SetAlert(isTrue);
            if (player != nullptr) {
                player->SetAlert(isTrue);
            }
            break;
        case 3:
            if (player != nullptr) {
                player->SetLampDisabled(isTrue);
            }
            break;
        case 4:
            if (player != nullptr) {
                player->SetControlLock(isTrue);
            }
            break;
        case 5:
            if (value != 0) {
                screen->SetDarkFade(1.0f, false, true);
            } else {
                // Clearing passes on the screen's current DarkFlag(1), where the call above passes
                // a fixed true.
                screen->SetDarkFade(0.0f, true, screen->DarkFlag(1));
            }
            break;
        case 6:
            // Narrowed to a signed byte: -1 arrives unchanged, but 200 arrives as -56.
            screen->SetMusicIndex(static_cast<int8_t>(value));
            break;
        case 7:
            // The first flag can only be raised here, because its current state is ORed in. Value
            // 0 clears just the second flag, 1 sets just the second, and 2 sets both.
            screen->SetDisplayFlags(screen->DisplayFlagA() || value == 2, value != 0);
            // Value 2 also forbids the menu; values 0 and 1 do not allow it again.
            if (value == 2 && player != nullptr) {
                player->SetMenuAllowed(false);
            }
            break;
        default:
            break;
    }
    return CommandEnd::kAtOnce;
}

CommandEnd SetAreaIndex(Thread& thread) {
    if (thread.Screen() != nullptr) {
        // Only the low eight bits are kept: 256 becomes 0 and -1 becomes 255.
        thread.Screen()->SetAreaIndex(static_cast<uint8_t>(thread.ArgInt(0)));
    }
    return CommandEnd::kAtOnce;
}

CommandEnd SetObjective(Thread& thread) {
    if (thread.Screen() != nullptr) {
        // Narrowed to 0..255 in the same way as the area index.
        thread.Screen()->SetObjective(static_cast<uint8_t>(thread.ArgInt(0)));
    }
    return CommandEnd::kAtOnce;
}

// The area map keeps 256 visited flags; a room number outside them is refused.
CommandEnd SetRoomFlag(Thread& thread) {
    // A screen may have no area map, so both pointers are tested before use.
    AreaMapLink* map = thread.Screen() != nullptr ? thread.Screen()->AreaMap() : nullptr;
    const int32_t room = thread.ArgInt(0);
    if (map != nullptr && IsRoom(room)) {
        map->SetRoomFlag(room, thread.ArgBool(1));
    }
    return CommandEnd::kAtOnce;
}

CommandEnd GetRoomFlag(Thread& thread) {
    AreaMapLink* map = thread.Screen() != nullptr ? thread.Screen()->AreaMap() : nullptr;
    const int32_t room = thread.ArgInt(0);
    // A missing map or a refused room reads as not visited, so a result is set in every case.
    thread.SetResultBool(map != nullptr && IsRoom(room) && map->RoomFlag(room));
    return CommandEnd::kAtOnce;
}

// The unnamed namespace keeps this table apart from the table of the same name in the sound
// commands.
constexpr ScriptCommandSpec kCommands[] = {
    {"GetFlag", 44, 1, GetFlag},           {"SetFlag", 45, 2, SetFlag},
    {"SetEventSkip", 46, 1, SetEventSkip}, {"SetExOperation", 47, 1, SetExOperation},
    {"GetGameState", 48, 1, GetGameState}, {"SetGameState", 49, 2, SetGameState},
    {"SetAreaIndex", 54, 1, SetAreaIndex}, {"SetObjective", 55, 1, SetObjective},
    {"SetRoomFlag", 58, 2, SetRoomFlag},   {"GetRoomFlag", 59, 1, GetRoomFlag},
};

}  // namespace

// The table has static storage, so a family that refers to it stays valid for the whole run.
ScriptCommandFamily StateCommands() {
    return kCommands;
}
