#pragma once

// The move, turn and colour fade an event script gives a placed actor, stepped once a frame.
// Enemies and field objects run the same commands, so they share one stepping; the actor
// keeps its own position, rotation and colour and hands them in, since the rest of its code
// reads them directly.
//
// A move runs until the point lies within one frame's speed of its target, then snaps there.
// A turn or fade started over 0 frames applies at once; over n frames it adds 1/n of the
// change each frame (a negative n leaves nothing to step).

#include <cstdint>

#include "runtime/matrix.h"

class ScriptMotion {
public:
    // No move, turn or fade pending.
    void Reset();

    // Towards target at speed units a frame, from the actor's present point (0 ends a move).
    void StartMove(const Vector3& from, float speed, const Vector3& target);
    void StartRotate(Vector3& rotation, const Vector3& delta, int32_t frames);
    void StartColour(float colour[4], const float target[4], int32_t frames);

    // One frame of whatever is pending.
    void Step(Vector3& position, Vector3& rotation, float colour[4]);

    float MoveSpeed() const { return moveSpeed_; }
    bool IsMoving() const { return moveSpeed_ > 0.0f; }
    int32_t RotationFramesLeft() const { return rotationFrames_; }
    int32_t ColourFramesLeft() const { return colourFrames_; }

private:
    Vector3 moveTarget_{0, 0, 0};
    Vector3 moveStep_{0, 0, 0};
    float moveSpeed_ = 0.0f;
    Vector3 rotationStep_{0, 0, 0};
    int32_t rotationFrames_ = 0;
    float colourStep_[4] = {0, 0, 0, 0};
    int32_t colourFrames_ = 0;
};
