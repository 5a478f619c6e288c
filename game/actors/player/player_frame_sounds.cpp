/*
 * Maps one animation frame to its cues through three groups of cases that write into one shared
 * list: movement, locked scenes, and those that apply in either state. Nothing is remembered
 * between calls, so asking twice about the same frame gives the same cues twice. Nearly all
 * triggers test for one exact frame, so a frame number the caller skips loses its sound.
 */
#include "game/actors/player/player_frame_sounds.h"

namespace {

// Writes into the caller's array, which must have room for kMaxFrameSoundCues entries. Further
// cues are dropped silently, so the earliest ones win.
class CueList {
public:
    explicit CueList(FrameSoundCue* out) : out_(out) {}
    void Add(FrameSoundCue::Kind kind, int32_t value) {
        if (count_ < kMaxFrameSoundCues)
            out_[count_++] = {kind, value};
    }
    void Sound(int32_t se) { Add(FrameSoundCue::kSound, se); }
    int Count() const { return count_; }

private:
    FrameSoundCue* out_;
    int count_ = 0;
};

// Movement sounds, only while no script animation runs.
void MovementSounds(const FrameSoundContext& c, CueList& cues) {
    const int32_t f = c.frame;
    const int32_t n = c.frameCount;
    switch (c.index) {
        case 52:
        case 1:
        case 2:
        case 6:
        case 7:
        case 44:
        case 45:
        case 122:
        case 123:
        case 127:
        case 128:
            if (f == 0) {
                // A step under water fills both places of the list: the splash first, then its
                // sound.
                if (c.belowWater) {
                    cues.Add(FrameSoundCue::kSplash, 1);
                    cues.Sound(81);
                } else {
                    cues.Add(FrameSoundCue::kFootstep, 0);
                }
            }
            break;
        case 25:
        case 28:
        case 95:
            // Two steps per cycle: with 24 frames they fall on 0 and 12. With a count of 0 or 1
            // both tests mean frame 0, and the single condition still gives one step.
            if (f == 0 || f == n / 2)
                cues.Add(FrameSoundCue::kFootstep, 0);
            break;
        case 92:
            if (f == n / 2)
                cues.Sound(40);
            break;
        case 88:
            // With 30 frames the splash comes at frame 10 and the sound at 15. The splash needs
            // water, the sound does not.
            if (f == n / 3 && c.belowWater)
                cues.Add(FrameSoundCue::kSplash, 2);
            if (f == n / 2)
                cues.Sound(27);
            break;
        case 14:
            if (f == 0)
                cues.Sound(77);
            break;
        case 65:
            if (f == 27)
                cues.Sound(39);
            break;
        case 67:
        case 76:
            if (f == 15)
                cues.Sound(14);
            break;
        case 71:
            if (f == 102)
                cues.Sound(108);
            break;
        case 74:
            if (f == 33)
                cues.Sound(14);
            break;
        default:
            break;
    }
}

// Scripted scenes, only while the control lock is set.
void LockedSounds(const FrameSoundContext& c, CueList& cues) {
    const int32_t f = c.frame;
    const int32_t n = c.frameCount;
    switch (c.index) {
        case 133:
            if (f == n / 2)
                cues.Sound(19);
            break;
        case 134:
            if (f == 48 || f == 62)
                cues.Sound(38);
            break;
        case 135:
        case 136:
            if (f == n / 3)
                cues.Sound(20);
            break;
        default:
            break;
    }
}

// Ladder rungs and the throw, always.
void AlwaysSounds(const FrameSoundContext& c, CueList& cues) {
    const int32_t f = c.frame;
    switch (c.index) {
        case 31:
        case 32:
        case 36:
        case 37:
        case 39:
        case 40:
            if (f == 0)
                cues.Sound(35);
            break;
        case 35:
            if (f == 0 || f == 11 || f == 22 || f == 33 || f == 44)
                cues.Sound(35);
            break;
        case 38:
            // Gives frames 13, 24, 35 and so on, eleven apart. The lower bound keeps out frame 2,
            // where the remainder is zero as well.
            if (f >= 10 && (f - 2) % 11 == 0)
                cues.Sound(35);
            break;
        case 61:
            if (f == 8)
                cues.Sound(5);
            break;
        default:
            break;
    }
}

}  // namespace

int CollectFrameSounds(const FrameSoundContext& context, FrameSoundCue out[kMaxFrameSoundCues]) {
    CueList cues(out);
    // The three groups share no animation index, so at most one of them adds cues in a call, and
    // two places are enough.
    if (!context.scriptAnimation)
        MovementSounds(context, cues);
    if (context.controlLock)
        LockedSounds(context, cues);
    AlwaysSounds(context, cues);
    return cues.Count();
}
