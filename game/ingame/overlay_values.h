#pragma once

// What the in-game screen's drawing derives from its state each frame: the post effect's
// strength and tint, the letterbox bars, the play-time text, the loading dots, the battery
// segments, the gauge pulse and where a balloon stands on the upper screen. Pure functions,
// so the picture follows from the state alone.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/matrix.h"

struct Colour4 {
    float r, g, b, a;
    bool operator==(const Colour4&) const = default;
};

// The post effect's strength and tint for one frame.
struct PostEffectLook {
    float strength;
    Colour4 tint;
};

// The player's condition as the drawing sees it.
struct ConditionView {
    // 1 hurt, 2 exhausted, others as the player keeps them.
    int32_t kind = 0;
    int32_t timer = 0;
    int32_t duration = 0;
};

inline constexpr int32_t kConditionHurt = 1;
inline constexpr int32_t kConditionExhausted = 2;

// Normally the alert pulse p gives the strength (0.5 - 0.5 cos(2 pi p^6)) / 2 and the tint is
// white with alpha 1 under the second darkening flag; while hurt the picture is tinted red,
// fading over the condition's duration.
PostEffectLook ComputePostEffectLook(float alertPulse, bool secondDarkFlag,
                                     const ConditionView& condition);

// Height of each letterbox bar for the control-lock fade f: (1 - (1 - f)^3) x 16 units.
float LetterboxBarHeight(float controlLockFade);

// "HH:MM" of a play time.
std::string PlayTimeText(uint32_t playMs);

// How many of the three loading dots show at a frame: a cycle of 16 frames, one step every 4.
int32_t LoadingDots(int32_t frameCounter);

// Which of the four battery segments show. Segment i shows while the battery is above
// 5000 x i; a low battery (5000 or less) with the lamp on blinks them every 4 frames.
std::array<bool, 4> BatterySegments(int32_t battery, bool lampOn, int32_t frameCounter);

// Frame of the condition frame's animation while the alert flag is set.
int32_t ConditionFrameIndex(int32_t alertCounter);

// The pulsing colour of the gauge while exhausted.
Colour4 ExhaustedGaugeColour(int32_t conditionTimer);

struct ScreenPoint {
    float x, y;
    bool operator==(const ScreenPoint&) const = default;
};

// The upper-screen point (400 x 240, y down) of a world point under a view-projection
// matrix; none for a point at or behind the camera (w <= 0), which has no place on the
// screen.
std::optional<ScreenPoint> ProjectToUpperScreen(const Matrix44& viewProjection,
                                                const Vector3& point);
