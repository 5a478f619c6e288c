#pragma once

// Skipping a scripted event. While the script allows it, the first press of the pause,
// cancel or either face button arms the skip (the prompt shows); the pause button pressed
// again at least five frames later starts it. A running skip fades the picture to black and,
// once black, runs the game part of every frame ten times with every message passed at once.
// The state is advanced by the in-game screen; the side effects (achievement, sounds) are
// the screen's, signalled by the return values.

#include <cstdint>

class EventSkip {
public:
    // Update passes per frame while a skip runs at full fade.
    static constexpr int32_t kSkipPasses = 10;
    // Frames the skip stays armed before the pause button starts it.
    static constexpr int32_t kArmFrames = 5;

    // The buttons of one frame's input that concern the skip (pressed this frame).
    struct Buttons {
        bool pause = false;
        bool cancel = false;
        bool padButton0 = false;
        bool padButton3 = false;
    };

    enum class InputResult : uint8_t { kNothing, kArmed, kStarted };

    // The script's permission. Taking it away stops a running skip and disarms it; true when
    // a running skip was stopped (the screen switches the positional sound back on).
    bool SetAllowed(bool allowed);
    // A special operation of the script takes the skip away the same way.
    bool Withdraw();

    // One frame's input while allowed; nothing happens while the skip is not allowed.
    InputResult Input(const Buttons& buttons);
    // A skip asked for from outside the screen's own input (the staff roll over it): it
    // starts at once when allowed. True when it started.
    bool Start();

    // Passes the game part runs this frame: ten while a skip runs at full fade, else one.
    int32_t PassesThisFrame() const { return IsActive() ? kSkipPasses : 1; }
    // One frame of the fade; true while it is at full black (the positional sound goes off).
    bool StepFade();

    // A skip runs and the picture is black: commands keep quiet, messages pass at once.
    bool IsActive() const { return skipping_ != 0 && fade_ >= 1.0f; }
    bool IsSkipping() const { return skipping_ != 0; }
    bool IsAllowed() const { return allowed_ != 0; }
    bool IsArmed() const { return armed_ != 0; }
    int32_t ArmCounter() const { return armCounter_; }
    float Fade() const { return fade_; }

    void Reset() { *this = EventSkip(); }

private:
    bool Stop();

    uint8_t skipping_ = 0;
    uint8_t allowed_ = 0;
    uint8_t armed_ = 0;
    int32_t armCounter_ = 0;
    float fade_ = 0.0f;
};
