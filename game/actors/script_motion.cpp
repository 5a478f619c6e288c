/*
 * Moves, turns and recolours an object over several frames. The Start methods work out an
 * increment per step, and Step adds it to the values its caller passes in, so the position,
 * rotation and colour stay with the caller. The three changes run independently and may overlap.
 */
#include "game/actors/script_motion.h"

#include <cmath>

void ScriptMotion::Reset() {
    *this = ScriptMotion();
}

void ScriptMotion::StartMove(const Vector3& from, float speed, const Vector3& target) {
    moveTarget_ = target;
    moveSpeed_ = speed;
    const Vector3 d{target.x - from.x, target.y - from.y, target.z - from.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Already at the target there is no direction to divide out; with a positive speed the next
    // Step simply lands on it.
    if (length > 0.0f)
        moveStep_ = {d.x / length * speed, d.y / length * speed, d.z / length * speed};
    else
        moveStep_ = {0, 0, 0};
}

void ScriptMotion::StartRotate(Vector3& rotation, const Vector3& delta, int32_t frames) {
    if (frames == 0) {
        rotation.x += delta.x;
        rotation.y += delta.y;
        rotation.z += delta.z;
        return;
    }
    rotationFrames_ = frames;
    const float n = float(frames);
    rotationStep_ = {delta.x / n, delta.y / n, delta.z / n};
}

void ScriptMotion::StartColour(float colour[4], const float target[4], int32_t frames) {
    if (frames == 0) {
        for (int i = 0; i < 4; ++i)
            colour[i] = target[i];
        // Ends a fade under way, whose remaining steps would otherwise shift the colour just set.
        colourFrames_ = 0;
        return;
    }
    colourFrames_ = frames;
    for (int i = 0; i < 4; ++i)
        colourStep_[i] = (target[i] - colour[i]) / float(frames);
}

void ScriptMotion::Step(Vector3& position, Vector3& rotation, float colour[4]) {
    if (moveSpeed_ > 0.0f) {
        const float dx = moveTarget_.x - position.x;
        const float dy = moveTarget_.y - position.y;
        const float dz = moveTarget_.z - position.z;
        // The last stretch is snapped, so the move never overshoots: 10 units at speed 4 gives 4,
        // 8, then 10.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > moveSpeed_) {
            position.x += moveStep_.x;
            position.y += moveStep_.y;
            position.z += moveStep_.z;
        } else {
            position = moveTarget_;
            moveTarget_ = moveStep_ = {0, 0, 0};
            moveSpeed_ = 0.0f;
        }
    }
    if (rotationFrames_ > 0) {
        rotation.x += rotationStep_.x;
        rotation.y += rotationStep_.y;
        rotation.z += rotationStep_.z;
        --rotationFrames_;
    }
    if (colourFrames_ > 0) {
        for (int i = 0; i < 4; ++i)
            colour[i] += colourStep_[i];
        --colourFrames_;
    }
}
