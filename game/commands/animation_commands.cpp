/*
 * Script commands that drive an object's animation through its AnimationAssistant. Each handler
 * finds the object from argument 0, forwards the other arguments it needs and ends at once, so the
 * calling script is not held while an animation plays. Without a screen or an animation the call
 * does nothing and sets no result.
 */
#include "game/actors/animation_assistant.h"
#include "game/commands/command_families.h"
#include "game/commands/command_helpers.h"

namespace {

using namespace commands;

// The animation part of the object named by argument 0, or null.
AnimationAssistant* AnimationOf(Thread& thread) {
    if (thread.Screen() == nullptr) {
        return nullptr;
    }
    return thread.Screen()->FindObject(thread.Arg(0).Text()).animation;
}

// Plays the animation from its start with nothing queued behind it; gives its length in ms.
CommandEnd PlayFresh(Thread& thread, int32_t loops) {
    AnimationAssistant* animation = AnimationOf(thread);
    if (animation == nullptr) {
        return CommandEnd::kAtOnce;
    }
    animation->PlayAnime(thread.Arg(1).Text(), loops);
    // These three calls replace whatever an earlier command set for next, switch and stop, so it
    // cannot act on the animation just started.
    animation->PlayAnimeNext("", 0);
    animation->PlayAnimeSwitch("", "");
    animation->PlayAnimeStop("", "");
    // Counted at 33 ms a frame, so 30 frames give 990. The count is read after PlayAnime, and the
    // loop count is not multiplied in here.
    thread.SetResultInt(animation->GetFrameCount() * 33);
    return CommandEnd::kAtOnce;
}

CommandEnd PlayAnime(Thread& thread) {
    return PlayFresh(thread, 1);
}

CommandEnd PlayAnimeLoop(Thread& thread) {
    return PlayFresh(thread, thread.ArgInt(2));
}

CommandEnd PlayAnimeNext(Thread& thread) {
    if (AnimationAssistant* animation = AnimationOf(thread)) {
        animation->PlayAnimeNext(thread.Arg(1).Text(), 1);
    }
    return CommandEnd::kAtOnce;
}

// Argument 2 is the loop count, where PlayAnimeNext fixes it at 1. Neither gives a length back,
// unlike PlayAnime and PlayAnimeLoop.
CommandEnd PlayAnimeNextLoop(Thread& thread) {
    if (AnimationAssistant* animation = AnimationOf(thread)) {
        animation->PlayAnimeNext(thread.Arg(1).Text(), thread.ArgInt(2));
    }
    return CommandEnd::kAtOnce;
}

CommandEnd PlayAnimeSwitch(Thread& thread) {
    if (AnimationAssistant* animation = AnimationOf(thread)) {
        animation->PlayAnimeSwitch(thread.Arg(1).Text(), thread.Arg(2).Text());
    }
    return CommandEnd::kAtOnce;
}

CommandEnd PlayAnimeStop(Thread& thread) {
    if (AnimationAssistant* animation = AnimationOf(thread)) {
        animation->PlayAnimeStop(thread.Arg(1).Text(), thread.Arg(2).Text());
    }
    return CommandEnd::kAtOnce;
}

CommandEnd GetAnimeName(Thread& thread) {
    if (AnimationAssistant* animation = AnimationOf(thread)) {
        thread.SetResult(animation->GetAnimeName());
    }
    return CommandEnd::kAtOnce;
}

// Argument counts include the object name, so PlayAnime's 2 are the object and the animation.
constexpr ScriptCommandSpec kCommands[] = {
    {"PlayAnime", 7, 2, PlayAnime},
    {"PlayAnimeLoop", 8, 3, PlayAnimeLoop},
    {"PlayAnimeNext", 9, 2, PlayAnimeNext},
    {"PlayAnimeNextLoop", 10, 3, PlayAnimeNextLoop},
    {"PlayAnimeSwitch", 11, 3, PlayAnimeSwitch},
    {"PlayAnimeStop", 12, 3, PlayAnimeStop},
    {"GetAnimeName", 13, 1, GetAnimeName},
};

}  // namespace

ScriptCommandFamily AnimationCommands() {
    return kCommands;
}
