#include "game/ingame/screen_fades.h"

#include <algorithm>
#include <cmath>

namespace {

// Repeated float steps land a little off a multiple of the step: five steps of 0.2 down from
// 1 end a few ulps above 0. A remainder this small of a step still counts as arrived.
constexpr float kArrivalSlack = 1.0e-4f;

// Frames over which a wipe of `ms` milliseconds runs; 0 for an instant one.
float WipeFrames(int32_t ms) {
    return ms > 0 ? static_cast<float>(ms) / 1000.0f * 30.0f : 0.0f;
}

}  // namespace

float StepToward(float value, float target, float step) {
    const float distance = target - value;
    if (std::fabs(distance) <= step * (1.0f + kArrivalSlack)) {
        return target;
    }
    return distance > 0.0f ? value + step : value - step;
}

void ScreenWipe::WipeIn(int32_t ms) {
    const float frames = WipeFrames(ms);
    // An instant wipe moves the whole way in one pass.
    speed_ = frames > 1.0f ? -1.0f / frames : -1.0f;
}

void ScreenWipe::WipeOut(int32_t ms) {
    const float frames = WipeFrames(ms);
    speed_ = frames > 1.0f ? 1.0f / frames : 1.0f;
}

void ScreenWipe::Step(bool gameOver) {
    if (speed_ != 0.0f) {
        value_ = std::clamp(value_ + speed_, 0.0f, 1.0f);
        if (speed_ < 0.0f) {
            second_ = std::max(second_ + speed_, 0.0f);
        }
        if (value_ <= 0.0f || value_ >= 1.0f) {
            speed_ = 0.0f;
        }
    }
    if (gameOver) {
        second_ = std::min(second_ + 0.05f, 1.0f);
    }
}

void AlertPulse::Step(bool alert) {
    if (alert) {
        phase_ += 0.02f;
        if (phase_ >= 1.0f) {
            phase_ -= 1.0f;
        }
        ++counter_;
        return;
    }
    counter_ = 0;
    if (phase_ != 0.0f) {
        phase_ += 0.02f;
        if (phase_ >= 1.0f) {
            phase_ = 0.0f;
        }
    }
}

void SmokeLayer::Step(bool smoke) {
    amount_ = smoke ? std::min(amount_ + 0.01f, 1.0f) : std::max(amount_ - 0.05f, 0.0f);
    if (amount_ > 0.0f) {
        scroll_ += 0.001f;
        if (scroll_ >= 1.0f) {
            scroll_ -= 1.0f;
        }
    } else {
        scroll_ = 0.0f;
    }
}
