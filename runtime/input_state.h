#pragma once

#include <array>
#include <cstdint>

#include "runtime/input_devices.h"

// Per-frame input state built from the raw snapshots of runtime/input_devices.h: for each key,
// pad bit or touch pointer, held, newly pressed, released and two kinds of auto-repeat. Times
// are in frames. What the rest of the program reads are the published copies.

// Auto-repeat settings of the keyboard and the pad as they stand before start-up sets them.
constexpr float kUnsetRepeatDelay = 25.0f;
constexpr float kUnsetRepeatInterval = 6.0f;

class KeyboardState {
public:
    using Table = std::array<uint8_t, 256>;  // by DirectInput key code, bit 7 = on

    KeyboardState();

    void Reset();
    // From the raw key table (bit 7 of each byte = down).
    void Update(const Table& raw);
    void Update() { Update(InputDevices::RawKeys()); }

    bool IsHeld(uint8_t key) const { return (publishedHeld[key] & 0x80) != 0; }
    bool IsPressed(uint8_t key) const { return (publishedPressed[key] & 0x80) != 0; }
    bool IsReleased(uint8_t key) const { return (publishedReleased[key] & 0x80) != 0; }
    bool IsRepeat(uint8_t key) const { return (publishedRepeat[key] & 0x80) != 0; }
    bool IsFastRepeat(uint8_t key) const { return (publishedFastRepeat[key] & 0x80) != 0; }

    float repeatDelay = kUnsetRepeatDelay;
    float repeatInterval = kUnsetRepeatInterval;
    float timeStep = 1.0f;
    int32_t resetFlag = 1;
    Table held{};
    Table pressed{};
    Table released{};
    Table repeat{};
    Table fastRepeat{};
    Table publishedHeld{};
    Table publishedPressed{};
    Table publishedReleased{};
    Table publishedRepeat{};
    Table publishedFastRepeat{};
    std::array<float, 256> repeatCountdown;
    std::array<float, 256> fastRepeatCountdown;
};

// Bits 24..31 of the pad word, set from the sticks after the dead zone.
enum PadStickBit : uint32_t {
    kPadLeftStickRight = 0x01000000,
    kPadLeftStickLeft = 0x02000000,
    kPadLeftStickUp = 0x04000000,
    kPadLeftStickDown = 0x08000000,
    kPadRightStickRight = 0x10000000,
    kPadRightStickLeft = 0x20000000,
    kPadRightStickUp = 0x40000000,
    kPadRightStickDown = 0x80000000,
};

class PadState {
public:
    PadState();

    void Reset();
    // Takes the pad snapshot into the combined word and the stick values.
    void ReadDevice(const PadSnapshot& snapshot);
    void ReadDevice() { ReadDevice(InputDevices::Pad()); }
    void Update();
    // The edge and repeat rule on one 32-bit word.
    void UpdateButtons(uint32_t now);

    bool IsHeld(uint32_t mask) const { return (publishedHeld & mask) != 0; }
    bool IsPressed(uint32_t mask) const { return (publishedPressed & mask) != 0; }
    bool IsReleased(uint32_t mask) const { return (publishedReleased & mask) != 0; }
    bool IsRepeat(uint32_t mask) const { return (publishedRepeat & mask) != 0; }
    bool IsFastRepeat(uint32_t mask) const { return (publishedFastRepeat & mask) != 0; }

    float repeatDelay = kUnsetRepeatDelay;
    float repeatInterval = kUnsetRepeatInterval;
    int32_t deadZone = 256;
    int32_t resetFlag = 1;
    uint32_t held = 0;
    uint32_t pressed = 0;
    uint32_t released = 0;
    uint32_t repeat = 0;
    uint32_t fastRepeat = 0;
    uint32_t publishedHeld = 0;
    uint32_t publishedPressed = 0;
    uint32_t publishedReleased = 0;
    uint32_t publishedRepeat = 0;
    uint32_t publishedFastRepeat = 0;
    float timeStep = 1.0f;
    std::array<float, 32> repeatCountdown;
    std::array<float, 32> fastRepeatCountdown;
    uint32_t combined = 0;
    int32_t leftX = 0;
    int32_t leftY = 0;
    int32_t rightX = 0;
    int32_t rightY = 0;
    float publishedLeftX = 0.0f;
    float publishedLeftY = 0.0f;
};

struct TouchSettings {
    float repeatDelay = 16.0f;
    float repeatInterval = 8.0f;
    float longPressTime = 60.0f;
    float tapTimeLimit = 30.0f;
    float doubleTapWindow = 20.0f;
    float doubleTapDistance = 8.0f;
};

// The part of a pointer's state that a tap remembers.
struct TouchSample {
    float x = 0.0f;
    float y = 0.0f;
    float dx = 0.0f;
    float dy = 0.0f;
    float pressX = 0.0f;
    float pressY = 0.0f;
    float releaseX = 0.0f;
    float releaseY = 0.0f;
    float fastRepeatCountdown = 0.0f;
    float fastRepeatCount = 0.0f;
    float repeatCountdown = 0.0f;
    bool touching = false;
    bool wasTouching = false;
    bool began = false;     // pressed this frame
    bool still = false;     // touching and not moving
    bool released = false;  // let go this frame
    bool repeat = false;
    bool fastRepeat = false;
    bool tap = false;
    bool tapSuppressed = false;
    bool longPress = false;
    float holdTime = 0.0f;  // frames touching so far
};

class TouchState {
public:
    TouchState() { lastEvent.id = -1; }

    // Once per frame with this pointer's current event (an empty one when it has none).
    void Update(const TouchEvent& event);
    void Clear() { *this = TouchState(); }

    // A second tap near the first one was seen this frame.
    bool IsDoubleTap() const { return lastTap.tap && previousTap.tap; }

    TouchSettings settings;
    TouchEvent lastEvent;
    TouchSample state;
    TouchSample lastTap;
    TouchSample previousTap;
    float doubleTapCountdown = 0.0f;
    // One frame even in a cleared record: the frame tick sets it only after the first touch
    // update, which would otherwise count no time for a touch in the first frame.
    float timeStep = 1.0f;
};

class TouchInput {
public:
    void Reset(const TouchSettings& settings);
    // Feeds each pointer the current event of its list (InputDevices::TouchEvents).
    void Update();
    void Clear();

    std::array<TouchState, kTouchPointerCount> pointers;
};

// The three trackers, alive from program load.
extern KeyboardState g_keyboardState;
extern PadState g_padState;
extern TouchInput g_touchInput;

// The player's 32-entry key and pad assignment (entry 8: the pause button mask, entry 16: the
// pause key). Until one is registered, the defaults (Start, Escape) apply. The array must stay
// alive while registered; null goes back to the defaults.
constexpr int kInputConfigEntries = 32;
void SetInputConfig(const int32_t* entries);

bool IsPausePressed();
// -1 left / up, +1 right / down from the arrow keys (Left beats Right, Up beats Down, keys beat
// the stick), else the left stick / 1000.
float GetHorizontalAxis();
float GetVerticalAxis();
