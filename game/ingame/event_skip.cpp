#include "game/ingame/event_skip.h"

#include <algorithm>

bool EventSkip::Stop() {
    const bool wasSkipping = skipping_ != 0;
    skipping_ = 0;
    armed_ = 0;
    armCounter_ = 0;
    return wasSkipping;
}

bool EventSkip::SetAllowed(bool allowed) {
    allowed_ = allowed ? 1 : 0;
    return allowed ? false : Stop();
}

bool EventSkip::Withdraw() {
    allowed_ = 0;
    return Stop();
}

EventSkip::InputResult EventSkip::Input(const Buttons& buttons) {
    if (allowed_ == 0) {
        return InputResult::kNothing;
    }
    if (armed_ != 0 && skipping_ == 0) {
        armCounter_ = std::min(armCounter_ + 1, kArmFrames);
    }
    const bool anyPressed =
        buttons.pause || buttons.cancel || buttons.padButton0 || buttons.padButton3;
    if (!anyPressed || armed_ != 0) {
        if (buttons.pause && armed_ != 0 && armCounter_ >= kArmFrames && skipping_ == 0) {
            armCounter_ = 0;
            skipping_ = 1;
            return InputResult::kStarted;
        }
        return InputResult::kNothing;
    }
    armCounter_ = 0;
    armed_ = 1;
    return InputResult::kArmed;
}

bool EventSkip::Start() {
    if (allowed_ == 0 || skipping_ != 0) {
        return false;
    }
    armCounter_ = 0;
    skipping_ = 1;
    return true;
}

bool EventSkip::StepFade() {
    fade_ = skipping_ != 0 ? std::min(fade_ + 0.1f, 1.0f) : std::max(fade_ - 0.1f, 0.0f);
    return skipping_ != 0 && fade_ >= 1.0f;
}
