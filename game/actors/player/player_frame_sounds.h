#pragma once

// The sound effects tied to frames of the player's animations: footsteps (splashes in
// water), the climb, fall, struggle and throw sounds. A pure table look-up, so the update
// only plays what it answers.

#include <cstdint>

struct FrameSoundCue {
    enum Kind : int32_t {
        kSound,     // sound effect `value` at the player
        kFootstep,  // the field's footstep sound at the player
        kSplash,    // effect type `value` at the water surface under the player
    };
    Kind kind = kSound;
    int32_t value = 0;

    bool operator==(const FrameSoundCue&) const = default;
};

struct FrameSoundContext {
    int32_t index = -1;
    // The current frame truncated and the frame count.
    int32_t frame = 0;
    int32_t frameCount = 0;
    // The player's feet strictly below the field's water height.
    bool belowWater = false;
    // The animation assistant is playing a script animation (the state machine's own
    // movement sounds keep quiet meanwhile).
    bool scriptAnimation = false;
    bool controlLock = false;
};

inline constexpr int kMaxFrameSoundCues = 2;

// The cues of this frame, in play order; returns how many were written.
int CollectFrameSounds(const FrameSoundContext& context, FrameSoundCue out[kMaxFrameSoundCues]);
