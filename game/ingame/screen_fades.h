#pragma once

// The in-game screen's per-frame fades: plain float steps toward a target, the black wipe
// the scripts drive, the alert pulse, the fog layer and the play clock. Each owns its values
// and is advanced once per update pass (or per frame, as its user says); the drawing only
// reads them.

#include <cstdint>

// Moves `value` by `step` toward `target`. Within one step (allowing for the rounding of
// repeated float steps) it lands on the target exactly, so that fades such as the message
// window's openness reach exactly 0 and 1.
float StepToward(float value, float target, float step);

// The black wipe over the upper screen (1 = black) and its second value, which the lower
// screen's darkening follows.
class ScreenWipe {
public:
    // Black, not moving: the screen starts black.
    void Reset() {
        value_ = 1.0f;
        second_ = 1.0f;
        speed_ = 0.0f;
    }
    // Clears the black over `ms` milliseconds; 0 or less clears it in the next pass.
    void WipeIn(int32_t ms);
    // Goes black over `ms` milliseconds; 0 or less in the next pass.
    void WipeOut(int32_t ms);
    // One update pass; during game over the second value rises toward black as well.
    void Step(bool gameOver);

    float Value() const { return value_; }
    float Second() const { return second_; }
    float Speed() const { return speed_; }

private:
    float value_ = 1.0f;
    float second_ = 1.0f;
    float speed_ = 0.0f;
};

// The red alert pulse: a phase that runs from 0 to 1 and wraps while the alert flag is set;
// once the flag is cleared a running phase finishes its turn and rests at 0.
class AlertPulse {
public:
    void Step(bool alert);
    void Reset() { *this = AlertPulse(); }

    float Phase() const { return phase_; }
    // Frames since the alert flag was set (0 while it is clear).
    int32_t Counter() const { return counter_; }

private:
    float phase_ = 0.0f;
    int32_t counter_ = 0;
};

// The fog layer: its amount eases in while the smoke flag is set and out faster when it is
// cleared; its texture scrolls while it shows, and its parallax follows the camera.
class SmokeLayer {
public:
    void Step(bool smoke);
    void FollowCamera(float horizontalChange) { parallax_ += -0.03f * horizontalChange; }
    void Reset() { *this = SmokeLayer(); }

    float Amount() const { return amount_; }
    float Scroll() const { return scroll_; }
    float Parallax() const { return parallax_; }

private:
    float amount_ = 0.0f;
    float scroll_ = 0.0f;
    float parallax_ = 0.0f;
};

// The play time in milliseconds: 33 ms per frame, kept at most 99:59:59.
class PlayClock {
public:
    static constexpr uint32_t kFrameMs = 33;
    static constexpr uint32_t kMaxMs = 359999000;

    // One frame; a frozen clock (paused, or while a save is being restored into it) stays.
    void Step(bool frozen) {
        if (!frozen) {
            ms_ = ms_ > kMaxMs - kFrameMs ? kMaxMs : ms_ + kFrameMs;
        }
    }
    void Set(uint32_t ms) { ms_ = ms < kMaxMs ? ms : kMaxMs; }
    uint32_t Ms() const { return ms_; }

private:
    uint32_t ms_ = 0;
};
