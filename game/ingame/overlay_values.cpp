#include "game/ingame/overlay_values.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

}  // namespace

PostEffectLook ComputePostEffectLook(float alertPulse, bool secondDarkFlag,
                                     const ConditionView& condition) {
    if (condition.kind == kConditionHurt && condition.duration > 0) {
        // In float: the hurt tint fades smoothly over the condition's frames.
        const float h =
            1.0f - static_cast<float>(condition.timer) / static_cast<float>(condition.duration);
        if (h > 0.0f) {
            return {2.0f * h, {0.6f, 0.0f, 0.0f, h}};
        }
    }
    const float p6 = std::pow(alertPulse, 6.0f);
    const float strength = (0.5f - 0.5f * std::cos(kTwoPi * p6)) * 0.5f;
    return {strength, {1.0f, 1.0f, 1.0f, secondDarkFlag ? 1.0f : 0.0f}};
}

float LetterboxBarHeight(float controlLockFade) {
    const float rest = 1.0f - controlLockFade;
    return (1.0f - rest * rest * rest) * 16.0f;
}

std::string PlayTimeText(uint32_t playMs) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u", playMs / 3600000u, (playMs / 60000u) % 60u);
    return text;
}

int32_t LoadingDots(int32_t frameCounter) {
    const int32_t step = (frameCounter / 4) % 4;
    return step < 0 ? step + 4 : step;
}

std::array<bool, 4> BatterySegments(int32_t battery, bool lampOn, int32_t frameCounter) {
    const bool blinking = battery <= 5000 && lampOn;
    const bool lit = !blinking || (frameCounter / 4) % 2 == 0;
    std::array<bool, 4> shown{};
    for (int i = 0; i < 4; ++i) {
        shown[i] = lit && battery > 5000 * i;
    }
    return shown;
}

int32_t ConditionFrameIndex(int32_t alertCounter) {
    return (alertCounter / 4) % 5;
}

Colour4 ExhaustedGaugeColour(int32_t conditionTimer) {
    const float k = static_cast<float>(conditionTimer % 10) / 10.0f;
    return {1.0f, 0.6f + 0.4f * k, k, 1.0f};
}

std::optional<ScreenPoint> ProjectToUpperScreen(const Matrix44& viewProjection,
                                                const Vector3& point) {
    const Matrix44& m = viewProjection;
    const float w = m[3] * point.x + m[7] * point.y + m[11] * point.z + m[15];
    if (!(w > 0.0f)) {
        return std::nullopt;
    }
    Vector3 clip;
    TransformPoint(clip, m, point);
    const float ndcX = clip.x / w;
    const float ndcY = clip.y / w;
    return ScreenPoint{(ndcX + 1.0f) * 400.0f / 2.0f, (2.0f - (ndcY + 1.0f)) * 240.0f / 2.0f};
}
