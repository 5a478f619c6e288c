/*
 * Carries out script commands that act on the player, the enemies and the field objects of the
 * in-game screen. A handler finds its target by the name in argument 0 through FoundByArg, or goes
 * through the screen to the player or the enemies; a target that is missing or of the wrong kind
 * is passed over silently. Each handler returns kAtOnce, so the calling script goes on in the same
 * frame. kCommands binds the handlers to their script names.
 */
#include "game/actors/action_object.h"
#include "game/actors/animation_assistant.h"
#include "game/commands/command_families.h"
#include "game/commands/command_helpers.h"

namespace {

using namespace commands;

// Without a screen the result is an empty Found. Callers test its kind, or the result itself,
// before following a pointer, because the kind decides which pointer applies.
Found FoundByArg(Thread& thread, int index) {
    return thread.Screen() != nullptr ? thread.Screen()->FindObject(thread.Arg(index).Text())
                                      : Found{};
}

// The player's script states, written without their entry actions; an enemy's its own.
CommandEnd SetState(Thread& thread) {
    const Found found = FoundByArg(thread, 0);
    const int32_t state = thread.ArgInt(1);
    if (found.kind == Found::kPlayer) {
        PlayerLink& player = *found.player;
        switch (state) {
            case 0:
                player.SetMode(PlayerLink::kModeIdle);
                break;
            case 1:
                player.SetMode(PlayerLink::kModeEvent);
                break;
            case 2:
                // The mode alone does not put the light out, so state 2 also switches it off.
                player.SetMode(PlayerLink::kModeLampOff);
                player.SetLight(false);
                break;
            case 3:
                player.SetMode(PlayerLink::kModeHeld);
                player.PlayAnimeIndex(60);
                break;
            // Other numbers leave the player's mode as it was.
            default:
                break;
        }
    } else if (found.kind == Found::kEnemy) {
        // An enemy gets the script's number unmapped; the meanings of 0 to 3 above hold for the
        // player only.
        found.enemy->SetState(state);
    }
    return CommandEnd::kAtOnce;
}

CommandEnd ControlLock(Thread& thread) {
    if (thread.Screen() != nullptr && thread.Screen()->Player() != nullptr) {
        // Only the text "true" locks; anything else, a missing argument included, unlocks.
        thread.Screen()->Player()->SetControlLock(thread.ArgBool(0));
    }
    return CommandEnd::kAtOnce;
}

// An enemy of a type (0 bat, 1 giant, 2 dog, 3 crow, 4 hood) at an object plus an offset.
CommandEnd AddEnemy(Thread& thread) {
    if (thread.Screen() == nullptr) {
        return CommandEnd::kAtOnce;
    }
    ActionScreen& screen = *thread.Screen();
    // The offset starts at argument 1 and is written in tenths, so 15 moves the point by 1.5
    // units.
    const Vector3 at =
        Add(screen.ObjectPositionOrZero(thread.Arg(0).Text()), ArgTenths3(thread, 1));
    screen.AddEnemy(at, thread.ArgInt(4), thread.Arg(5).Text());
    return CommandEnd::kAtOnce;
}

CommandEnd DeleteEnemy(Thread& thread) {
    if (thread.Screen() != nullptr && thread.Screen()->Enemies() != nullptr) {
        thread.Screen()->Enemies()->DeleteEnemy(thread.Arg(0).Text());
    }
    return CommandEnd::kAtOnce;
}

// A hook number outside the object's hooks (the player has one, an enemy four) is ignored
// rather than written past them.
CommandEnd SetTriggerEvent(Thread& thread) {
    const Found found = FoundByArg(thread, 0);
    const int32_t hook = thread.ArgInt(1);
    const char* function = thread.Arg(2).Text();
    // The player's single hook is number 0; for an enemy the number picks one of kHookCount names.
    if (found.kind == Found::kPlayer && hook == 0) {
        found.player->SetTriggerName(function);
    } else if (found.kind == Found::kEnemy && hook >= 0 && hook < EnemyLink::kHookCount) {
        found.enemy->SetHookName(hook, function);
    }
    return CommandEnd::kAtOnce;
}

CommandEnd SetObjectEnable(Thread& thread) {
    const Found found = FoundByArg(thread, 0);
    // Players and enemies are left alone, even when the name finds one.
    if (found.kind == Found::kFieldObject) {
        found.object->SetEnable(thread.ArgBool(1));
    }
    return CommandEnd::kAtOnce;
}

// "1" when the object faces along the path, "0" when not; nothing for a missing object.
CommandEnd GetObjectDir(Thread& thread) {
    const Found found = FoundByArg(thread, 0);
    // Any kind of object will do here, since the direction belongs to the animation and not to the
    // kind.
    if (found) {
        thread.SetResult(found.animation->GetDir() ? "1" : "0");
    }
    return CommandEnd::kAtOnce;
}

CommandEnd SetObjectDir(Thread& thread) {
    const Found found = FoundByArg(thread, 0);
    if (found) {
        // Only 1 means along the path; 0, -1 and other numbers all turn the object the other way.
        // A result of GetObjectDir can be passed back unchanged.
        found.animation->SetDir(thread.ArgInt(1) == 1);
    }
    return CommandEnd::kAtOnce;
}

// Scripts read the horizontal input as "1" right, "-1" for no direction and the empty
// value for left.
CommandEnd GetInputDir(Thread& thread) {
    PlayerLink* player = thread.Screen() != nullptr ? thread.Screen()->Player() : nullptr;
    // A missing player counts as no direction, so the script reads "-1" and not the empty value
    // that stands for left.
    const int32_t direction = player != nullptr ? player->HorizontalInput() : 0;
    if (direction > 0) {
        thread.SetResult("1");
    } else if (direction == 0) {
        // Left sets no result at all, which is how the script comes to read the empty value.
        thread.SetResult("-1");
    }
    return CommandEnd::kAtOnce;
}

CommandEnd SetDrawPriority(Thread& thread) {
    const Found found = FoundByArg(thread, 0);
    if (found) {
        found.animation->SetDrawPriority(static_cast<float>(thread.ArgInt(1)));
    }
    return CommandEnd::kAtOnce;
}

// The player's shadow is only shown or hidden; the others' is scaled in tenths.
CommandEnd SetShadowScale(Thread& thread) {
    const Found found = FoundByArg(thread, 0);
    // The same argument is read in two ways: 15 merely shows the player's shadow, but scales an
    // enemy's or field object's to 1.5. For the player 0 hides it and any other number shows it.
    const int32_t scale = thread.ArgInt(1);
    const float tenths = thread.ArgTenths(1);
    if (found.kind == Found::kPlayer) {
        found.player->SetShadowShown(scale != 0);
    } else if (found.kind == Found::kEnemy) {
        found.enemy->SetShadowScale(tenths);
    } else if (found.kind == Found::kFieldObject) {
        found.fieldObject->SetShadowScale(tenths);
    }
    return CommandEnd::kAtOnce;
}

CommandEnd UnuseMotionLight(Thread& thread) {
    PlayerLink* player = thread.Screen() != nullptr ? thread.Screen()->Player() : nullptr;
    if (player != nullptr) {
        // The sense is reversed: "true" takes the lamp away, any other text lets the player carry
        // it.
        player->SetLampCarried(!thread.ArgBool(0));
    }
    return CommandEnd::kAtOnce;
}

CommandEnd SafeRoom(Thread& thread) {
    PlayerLink* player = thread.Screen() != nullptr ? thread.Screen()->Player() : nullptr;
    if (player != nullptr) {
        player->RestoreAll();
    }
    return CommandEnd::kAtOnce;
}

// The number before each handler is its argument count. Arg gives the empty value from that index
// on, so the count must exceed the highest index the handler reads: SetTriggerEvent reads 0 to 2
// and needs 3.
constexpr ScriptCommandSpec kCommands[] = {
    {"SetState", 18, 2, SetState},
    {"ControlLock", 21, 1, ControlLock},
    {"AddEnemy", 25, 7, AddEnemy},
    {"DeleteEnemy", 26, 1, DeleteEnemy},
    {"SetTriggerEvent", 27, 3, SetTriggerEvent},
    {"SetObjectEnable", 31, 2, SetObjectEnable},
    {"GetObjectDir", 42, 1, GetObjectDir},
    {"SetObjectDir", 43, 2, SetObjectDir},
    {"GetInputDir", 56, 0, GetInputDir},
    {"SetDrawPriority", 60, 2, SetDrawPriority},
    {"SetShadowScale", 63, 2, SetShadowScale},
    {"UnuseMotionLight", 64, 1, UnuseMotionLight},
    {"SafeRoom", 65, 0, SafeRoom},
};

}  // namespace

ScriptCommandFamily ActorCommands() {
    return kCommands;
}
