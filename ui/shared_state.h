#pragma once

#include <cstdint>

#include "sound/sound_tables.h"

// The sound-state words the screens share, and a block the debug sound page copies whole.
// One global block, zero at load; the screen system hands screens a pointer to it.
struct SharedState {
    static constexpr int kDebugSoundBlockBytes = 48;

    uint8_t debugSoundBlock[kDebugSoundBlockBytes] = {};
    // The music and volume helpers keep the current BGM index and the two volumes here.
    // PlayBgm stores the table index it started (StopBgm sets 0), not a voice's play key.
    SoundStateWords sound{0, 0.0f, 0.0f};
    // Written by the in-game screen and the script's sound-filter command.
    float soundFilterLevel = 0.0f;
};

// The global block.
inline SharedState& GetSharedState() {
    static SharedState state;
    return state;
}
