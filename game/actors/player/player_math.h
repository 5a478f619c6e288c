#pragma once

// Small vector helpers of the player's code (the shared Vector3 is a bare aggregate).

#include <cmath>

#include "runtime/matrix.h"

namespace player_math {

inline Vector3 Add(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline Vector3 Sub(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Vector3 Scale(const Vector3& v, float k) {
    return {v.x * k, v.y * k, v.z * k};
}

inline float Length(const Vector3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

inline float HorizontalDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

inline bool IsZeroVector(const Vector3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Unit length; zero stays zero.
inline Vector3 Normalized(Vector3 v) {
    v.Normalize({0.0f, 0.0f, 0.0f});
    return v;
}

// f / n for a frame position, 0 for an animation without frames.
inline float SafeRatio(float f, int n) {
    return n > 0 ? f / float(n) : 0.0f;
}

}  // namespace player_math
