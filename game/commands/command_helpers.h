#pragma once

// Shared by the command families: argument readings beyond those of the command thread and
// the time and distance conversions the commands agree on.

#include <cmath>
#include <cstdint>

#include "game/commands/action_script_manager.h"
#include "game/ingame/action_screen.h"

namespace commands {

using Thread = ActionScriptManager::ExFunctionThread;
using Found = ActionScreen::FoundObject;

// The three arguments from `first` on, in tenths of a world unit.
inline Vector3 ArgTenths3(const Thread& thread, int first) {
    return {thread.ArgTenths(first), thread.ArgTenths(first + 1), thread.ArgTenths(first + 2)};
}

inline Vector3 Add(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// Computed in double: the results scripts wait on (move times, distances) come out exact for
// exact inputs instead of one below.
inline double DistanceBetween(const Vector3& a, const Vector3& b) {
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double dz = static_cast<double>(b.z) - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Durations: ms x 33 / 1000 frames (movement and camera), or ms x 30 / 1000 cut toward zero
// (rotations and colour fades).
inline double MoveFrames(int32_t ms) {
    return static_cast<double>(ms) * 33.0 / 1000.0;
}
inline int32_t MoveFramesCut(int32_t ms) {
    return static_cast<int32_t>(static_cast<int64_t>(ms) * 33 / 1000);
}
inline int32_t FadeFrames(int32_t ms) {
    return static_cast<int32_t>(static_cast<int64_t>(ms) * 30 / 1000);
}

// Cuts a result toward zero into the 32-bit range scripts read.
inline int32_t CutToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (!(value > -2147483648.0)) {
        return INT32_MIN;
    }
    if (!(value < 2147483647.0)) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

}  // namespace commands
