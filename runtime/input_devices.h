#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/input_backend.h"

// The input hardware read once per frame into raw snapshots for the state trackers of
// runtime/input_state.h: the keyboard table, one pad snapshot (from a joystick or, without
// one, from the first game controller) and the mouse as the touch pen of the lower screen.

// One touch of a pointer, in lower-screen units.
struct TouchEvent {
    enum Type : int32_t {
        kNone = 0,
        kPress = 1,
        kMove = 2,
        kHold = 4,
        kRelease = 8,
    };
    int32_t id = -1;  // pointer index 0..2
    int32_t type = kNone;
    float x = 0.0f;
    float y = 0.0f;
    float startX = 0.0f;  // where the press happened
    float startY = 0.0f;
    float endX = 0.0f;  // 0 until the release, then the release position
    float endY = 0.0f;
};

// Pad bits shared by both pad kinds; bits 24..31 are added from the sticks by PadState.
enum PadBit : uint32_t {
    kPadX = 0x1,
    kPadA = 0x2,
    kPadB = 0x4,
    kPadY = 0x8,
    kPadLeftShoulder = 0x10,
    kPadRightShoulder = 0x20,
    kPadBack = 0x40,
    kPadStart = 0x80,
    kPadLeftTrigger = 0x100,
    kPadRightTrigger = 0x200,
    kPadLeftThumb = 0x400,
    kPadRightThumb = 0x800,
    kPadRight = 0x100000,
    kPadLeft = 0x200000,
    kPadUp = 0x400000,
    kPadDown = 0x800000,
};

struct PadSnapshot {
    uint32_t buttons = 0;
    // About -1000..1000 from a joystick, -1024..1023 from a game controller; y down positive.
    int32_t leftX = 0;
    int32_t leftY = 0;
    int32_t rightX = 0;
    int32_t rightY = 0;
};

// Which kind of pad the last pad poll read.
enum PadPresent : int32_t {
    kPadNone = 0,
    kPadJoystick = 1,
    kPadController = 2,
};

constexpr int kTouchPointerCount = 3;  // left, right and middle mouse button

// The part of the graphics device's screen camera projection that the cursor mapping uses
// (row, column indices of the 4 x 4 matrix).
struct ScreenCameraProjection {
    float p00 = 0.0f;
    float p01 = 0.0f;
    float p03 = 0.0f;
    float p10 = 0.0f;
    float p11 = 0.0f;
    float p13 = 0.0f;
};

struct LowerScreenPoint {
    float u = 0.0f;
    float v = 0.0f;
};

// The screen camera for a client area, fitted as the graphics device fits the stacked 400 x 480
// picture: the largest rectangle of that aspect, centred, one unit per pixel, origin at its
// centre, y down.
ScreenCameraProjection LetterboxScreenCamera(float clientWidth, float clientHeight);

// Cursor (client coordinates) to lower-screen units: 0..320 x 0..240 over the lower screen,
// outside that range elsewhere.
LowerScreenPoint MapCursorToLowerScreen(const ScreenCameraProjection& camera, float cursorX,
                                        float cursorY, float clientWidth, float clientHeight);

// The pad decodings of the poll, pure so they can be checked on their own.
uint32_t PadButtonsFromController(const platform::ControllerSnapshot& controller);
PadSnapshot PadFromController(const platform::ControllerSnapshot& controller);
uint32_t PadButtonsFromJoystick(const platform::JoystickSnapshot& joystick);
PadSnapshot PadFromJoystick(const platform::JoystickSnapshot& joystick);

class InputDevices {
public:
    // Fills `out` with the screen camera in force for the given client size; false to fall back
    // to LetterboxScreenCamera.
    using ScreenCameraSource = bool (*)(float clientWidth, float clientHeight,
                                        ScreenCameraProjection& out);

    // Looks for a pad and opens the keyboard and the mouse, each on its own, so one that fails
    // leaves the others usable; true when both the keyboard and the mouse opened. `backend`
    // stays in use until Release.
    static bool Initialize(platform::InputBackend* backend);
    // A device arrived: look for game controllers and a joystick again.
    static void Rescan();
    // A device went: close the joystick (the pad polls fall back to the game controller) and
    // forget the game-controller ids.
    static void ReleasePad();
    // True while a joystick is open and can still be read (a removal that was not ours).
    static bool JoystickStillReadable();
    static void PollPad();
    static void PollKeyboard();
    static void PollMouse();
    static void Release();

    static void SetScreenCameraSource(ScreenCameraSource source);

    // The raw snapshots.
    static PadSnapshot& Pad();
    static std::array<uint8_t, 256>& RawKeys();
    static int32_t PadPresentKind();
    static void ClearPadPresent();
    static LowerScreenPoint TouchPosition();
    static LowerScreenPoint PreviousTouchPosition();
    static std::vector<TouchEvent>& TouchEvents(int pointer);
    // (product id << 16) | vendor id of every game controller seen by the probes.
    static const std::vector<uint32_t>& ControllerIds();
    static bool HasJoystick();
};
