#pragma once

#include <cstdint>

// The sound-state words the screens share, and a block the debug sound page copies whole.
// One global block, zero at load; the screen system hands screens a pointer to it.
struct SharedState {
    static constexpr int kDebugSoundBlockBytes = 48;

    uint8_t debugSoundBlock[kDebugSoundBlockBytes] = {};
    // Play key of the background music PlayBgm started; 0 after StopBgm.
    int32_t currentBgm = 0;
    float bgmVolume = 0.0f;
    float seVolume = 0.0f;
    // Written by the in-game screen and the script's sound-filter command.
    float soundFilterLevel = 0.0f;
};

// The global block.
inline SharedState& GetSharedState() {
    static SharedState state;
    return state;
}
