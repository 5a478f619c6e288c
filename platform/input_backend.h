#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The host's keyboard, mouse and game pads, read once per frame by the engine's input devices.
// Two kinds of pad exist side by side: a game controller with a fixed layout (face buttons,
// shoulders, triggers, two sticks, the direction pad) and any other joystick, read as numbered
// buttons, a point-of-view hat and axes. Reads fail while the window has no input focus, as a
// foreground-only device would.

namespace platform {

// Bit 7 of a byte set = the key or button is down.
constexpr uint8_t kInputDown = 0x80;

// 256 bytes indexed by DirectInput key code.
struct KeyboardSnapshot {
    std::array<uint8_t, 256> keys{};
};

enum MouseButton : uint8_t {
    kMouseLeft = 0,
    kMouseRight = 1,
    kMouseMiddle = 2,
    kMouseX1 = 3,
    kMouseX2 = 4,
    kMouseButtonCount = 5,
};

struct MouseSnapshot {
    std::array<uint8_t, kMouseButtonCount> buttons{};  // kInputDown when down
    int32_t motionX = 0;  // relative motion since the previous read, in window pixels
    int32_t motionY = 0;
    int32_t wheel = 0;    // notches since the previous read, positive away from the user
    int32_t cursorX = 0;  // cursor position in client coordinates (may lie outside the client)
    int32_t cursorY = 0;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
};

// Button bits of a game controller.
enum ControllerButton : uint16_t {
    kControllerDpadUp = 0x0001,
    kControllerDpadDown = 0x0002,
    kControllerDpadLeft = 0x0004,
    kControllerDpadRight = 0x0008,
    kControllerStart = 0x0010,
    kControllerBack = 0x0020,
    kControllerLeftThumb = 0x0040,
    kControllerRightThumb = 0x0080,
    kControllerLeftShoulder = 0x0100,
    kControllerRightShoulder = 0x0200,
    kControllerA = 0x1000,
    kControllerB = 0x2000,
    kControllerX = 0x4000,
    kControllerY = 0x8000,
};

struct ControllerSnapshot {
    uint16_t buttons = 0;      // ControllerButton bits
    uint8_t leftTrigger = 0;   // 0..255
    uint8_t rightTrigger = 0;  // 0..255
    int16_t leftX = 0;         // sticks -32768..32767, y positive upwards
    int16_t leftY = 0;
    int16_t rightX = 0;
    int16_t rightY = 0;
};

// The point of view of a centred (or missing) hat.
constexpr uint32_t kPovCentred = 0xFFFFFFFFu;
constexpr int kJoystickButtonCount = 12;

struct JoystickSnapshot {
    std::array<uint8_t, kJoystickButtonCount> buttons{};  // kInputDown when down
    // First hat in hundredths of a degree clockwise from up (0, 4500, ..., 31500), or
    // kPovCentred.
    uint32_t pov = kPovCentred;
    // The first four axes scaled to -1000..1000, y positive downwards; missing axes read 0.
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t rz = 0;
};

// One attached pad as the host lists it.
struct PadDeviceInfo {
    uint32_t vendorProductId = 0;  // (product id << 16) | vendor id
    bool isGameController = false;
};

class InputBackend {
public:
    virtual ~InputBackend() = default;

    // Each device is opened on its own; false when this one is not available.
    virtual bool OpenKeyboard() = 0;
    virtual bool OpenMouse() = 0;
    virtual bool HasKeyboard() const = 0;
    virtual bool HasMouse() const = 0;

    // False (and `out` untouched) without the device or while the window has no input focus.
    virtual bool ReadKeyboard(KeyboardSnapshot& out) = 0;
    virtual bool ReadMouse(MouseSnapshot& out) = 0;

    // Attached pads in the host's order; refreshed on every call.
    virtual std::vector<PadDeviceInfo> ListPads() = 0;
    // Opens the pad at `index` of the last ListPads() as the joystick, closing one still
    // open; false when it cannot be opened.
    virtual bool OpenJoystick(std::size_t index) = 0;
    virtual void CloseJoystick() = 0;
    virtual bool HasJoystick() const = 0;
    // False when the joystick is gone or cannot be read.
    virtual bool ReadJoystick(JoystickSnapshot& out) = 0;

    // Reads the game controller in `slot` (0 = the first attached); false when there is none.
    virtual bool ReadController(int slot, ControllerSnapshot& out) = 0;

    // Closes every device.
    virtual void ReleaseAll() = 0;
};

}  // namespace platform
