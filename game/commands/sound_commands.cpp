/*
 * Turns a script's sound commands into calls on the sound system, the screen and its camera.
 * Handlers read their arguments by position from the Thread and do nothing when it has no
 * ActionScreen. They return kAtOnce on every path, so a sound never holds up the script. The table
 * at the end ties names and numbers to the handlers.
 */
#include "game/commands/command_families.h"
#include "game/commands/command_helpers.h"
#include "sound/sound_handle.h"
#include "sound/sound_tables.h"

namespace {

using namespace commands;

// Mode 0 a sound effect, 1 the music through the screen (-1 stops it), 2 an ambient sound
// (a negative id silences the ambient channel).
CommandEnd PlaySound(Thread& thread) {
    ActionScreen* screen = thread.Screen();
    if (screen == nullptr) {
        return CommandEnd::kAtOnce;
    }
    const int32_t id = thread.ArgInt(0);
    const int32_t volume = thread.ArgInt(2);
    switch (thread.ArgInt(1)) {
        case 0:
            // Only this mode is dropped during an event skip; music and ambient changes still go
            // through. The volume argument is not used here.
            if (!screen->IsEventSkipActive()) {
                PlaySe(id);
            }
            break;
        case 1:
            screen->PlayMusic(id, volume);
            break;
        case 2: {
            CSoundChannel* channel = AmbientGroup.Channel(0);
            if (channel == nullptr) {
                break;
            }
            // Tested before the name lookup, so a negative id never reaches GetSeName.
            if (id < 0) {
                channel->StopAll(0);
                break;
            }
            if (const char16_t* name = GetSeName(id)) {
                const int32_t key = PlaySeByName(channel, name);
                // The volume argument is a percentage: 80 becomes 0.8. The key picks out the sound
                // just started on this channel.
                channel->SetVolume(key, static_cast<float>(volume) / 100.0f);
            }
            break;
        }
        default:
            break;
    }
    return CommandEnd::kAtOnce;
}

CommandEnd PlaySoundInSpace(Thread& thread) {
    ActionScreen* screen = thread.Screen();
    if (screen == nullptr || screen->IsEventSkipActive()) {
        return CommandEnd::kAtOnce;
    }
    // The sound is placed at the object named by argument 1, shifted by the offset read from
    // argument 2 onwards.
    const Vector3 at =
        Add(screen->ObjectPositionOrZero(thread.Arg(1).Text()), ArgTenths3(thread, 2));
    screen->Camera().PlaySound3D(thread.ArgInt(0), at);
    return CommandEnd::kAtOnce;
}

CommandEnd SetSoundFilter(Thread& thread) {
    if (thread.Screen() != nullptr) {
        thread.Screen()->SetSoundFilter(thread.ArgInt(0));
    }
    return CommandEnd::kAtOnce;
}

// The last number of a row covers the arguments its handler reads: PlaySound uses 0, 1 and 2, so
// it has 3.
constexpr ScriptCommandSpec kCommands[] = {
    {"PlaySound", 22, 3, PlaySound},
    {"PlaySoundInSpace", 23, 5, PlaySoundInSpace},
    {"SetSoundFilter", 24, 1, SetSoundFilter},
};

}  // namespace

ScriptCommandFamily SoundCommands() {
    return kCommands;
}
