#pragma once

// What an actor's animation needs of its sprite-animation player: play an animation by its
// full name ("pack/animation") from the first frame, set the loop count, advance by game
// time, and read the frame position, the frame count and whether it still plays. The
// sprite-animation player implements it; tests use a scripted one.

#include <cstdint>

class AnimationPlayer {
public:
    virtual ~AnimationPlayer() = default;

    // Starts at frame 0; a name the project lacks changes nothing.
    virtual void Play(const char* fullName) = 0;
    // 0 plays endlessly, n stops on the last frame after n passes.
    virtual void SetLoopCount(int32_t loops) = 0;
    virtual void Advance(float seconds) = 0;
    virtual float CurrentFrame() const = 0;
    // Frames of the current animation; 0 without one.
    virtual int32_t FrameCount() const = 0;
    virtual bool IsPlaying() const = 0;
};
