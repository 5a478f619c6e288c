#include "runtime/input_devices.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/application.h"
#include "runtime/input_state.h"

namespace {

// The stacked upper and lower screens as the graphics device lays them out.
constexpr float kPictureWidth = 400.0f;
constexpr float kPictureHeight = 480.0f;

// Game-controller sticks count only beyond these (per stick, either axis).
constexpr int32_t kLeftStickDeadZone = 7848;
constexpr int32_t kRightStickDeadZone = 8688;
constexpr uint8_t kTriggerThreshold = 30;

struct DeviceState {
    platform::InputBackend* backend = nullptr;
    int32_t padPresent = kPadNone;
    std::vector<uint32_t> controllerIds;
    PadSnapshot pad;
    std::array<uint8_t, 256> rawKeys{};
    LowerScreenPoint touch;
    LowerScreenPoint previousTouch;
    std::array<std::vector<TouchEvent>, kTouchPointerCount> touchEvents;
    InputDevices::ScreenCameraSource cameraSource = nullptr;
};

DeviceState g_devices;

bool IsControllerId(uint32_t id) {
    return std::find(g_devices.controllerIds.begin(), g_devices.controllerIds.end(), id) !=
           g_devices.controllerIds.end();
}

// Takes the ids of the attached game controllers into the list (newest at the front), then
// opens the first other pad as the joystick.
void ProbeAndOpenJoystick() {
    platform::InputBackend* backend = g_devices.backend;
    const std::vector<platform::PadDeviceInfo> pads = backend->ListPads();
    for (const platform::PadDeviceInfo& pad : pads) {
        // Each arrival probes again; an id already known is not added twice.
        if (pad.isGameController && !IsControllerId(pad.vendorProductId)) {
            g_devices.controllerIds.insert(g_devices.controllerIds.begin(), pad.vendorProductId);
        }
    }
    for (size_t i = 0; i < pads.size(); ++i) {
        if (IsControllerId(pads[i].vendorProductId)) {
            continue;
        }
        if (backend->OpenJoystick(i)) {
            return;
        }
        backend->CloseJoystick();
    }
}

bool Down(uint8_t state) {
    return (state & platform::kInputDown) != 0;
}

}  // namespace

ScreenCameraProjection LetterboxScreenCamera(float clientWidth, float clientHeight) {
    const float ratio = kPictureWidth / kPictureHeight;
    float viewportWidth = clientWidth;
    float viewportHeight = clientHeight;
    if (clientWidth > ratio * clientHeight) {
        viewportWidth = ratio * clientHeight;
    } else if (clientHeight > clientWidth / ratio) {
        viewportHeight = clientWidth / ratio;
    }
    // Orthographic over left -w/2, right w/2, top h/2, bottom -h/2.
    const float left = -viewportWidth / 2.0f;
    const float right = viewportWidth / 2.0f;
    const float top = viewportHeight / 2.0f;
    const float bottom = -viewportHeight / 2.0f;
    ScreenCameraProjection camera;
    camera.p00 = 2.0f / (right - left);
    camera.p11 = 2.0f / (bottom - top);
    camera.p03 = (left + right) / (left - right);
    camera.p13 = (top + bottom) / (bottom - top);
    return camera;
}

LowerScreenPoint MapCursorToLowerScreen(const ScreenCameraProjection& camera, float cursorX,
                                        float cursorY, float clientWidth, float clientHeight) {
    const float ox = cursorX - clientWidth / 2.0f;
    const float oy = cursorY - clientHeight / 2.0f;
    LowerScreenPoint point;
    point.u = (camera.p00 * ox + camera.p01 * oy + camera.p03) * 200.0f + 200.0f - 40.0f;
    point.v = (camera.p10 * ox + camera.p11 * oy + camera.p13) * -240.0f + 240.0f - 240.0f;
    return point;
}

uint32_t PadButtonsFromController(const platform::ControllerSnapshot& c) {
    struct Pair {
        uint16_t from;
        uint32_t to;
    };
    static constexpr Pair kMap[] = {
        {platform::kControllerX, kPadX},
        {platform::kControllerA, kPadA},
        {platform::kControllerB, kPadB},
        {platform::kControllerY, kPadY},
        {platform::kControllerLeftShoulder, kPadLeftShoulder},
        {platform::kControllerRightShoulder, kPadRightShoulder},
        {platform::kControllerBack, kPadBack},
        {platform::kControllerStart, kPadStart},
        {platform::kControllerLeftThumb, kPadLeftThumb},
        {platform::kControllerRightThumb, kPadRightThumb},
        {platform::kControllerDpadRight, kPadRight},
        {platform::kControllerDpadLeft, kPadLeft},
        {platform::kControllerDpadUp, kPadUp},
        {platform::kControllerDpadDown, kPadDown},
    };
    uint32_t buttons = 0;
    for (const Pair& pair : kMap) {
        if ((c.buttons & pair.from) != 0) {
            buttons |= pair.to;
        }
    }
    if (c.leftTrigger > kTriggerThreshold) {
        buttons |= kPadLeftTrigger;
    }
    if (c.rightTrigger > kTriggerThreshold) {
        buttons |= kPadRightTrigger;
    }
    return buttons;
}

PadSnapshot PadFromController(const platform::ControllerSnapshot& c) {
    PadSnapshot pad;
    pad.buttons = PadButtonsFromController(c);
    int32_t lx = c.leftX;
    int32_t ly = c.leftY;
    int32_t rx = c.rightX;
    int32_t ry = c.rightY;
    if (std::abs(lx) <= kLeftStickDeadZone && std::abs(ly) <= kLeftStickDeadZone) {
        lx = ly = 0;
    }
    if (std::abs(rx) <= kRightStickDeadZone && std::abs(ry) <= kRightStickDeadZone) {
        rx = ry = 0;
    }
    // The controller's y points up; the pad's points down.
    pad.leftX = lx / 32;
    pad.leftY = ly / -32;
    pad.rightX = rx / 32;
    pad.rightY = ry / -32;
    return pad;
}

uint32_t PadButtonsFromJoystick(const platform::JoystickSnapshot& j) {
    // Pad bit i comes from joystick button kButtonOfBit[i].
    static constexpr int kButtonOfBit[platform::kJoystickButtonCount] = {0, 1, 2, 3, 4,  5,
                                                                         8, 9, 6, 7, 10, 11};
    uint32_t buttons = 0;
    for (int bit = 0; bit < platform::kJoystickButtonCount; ++bit) {
        if (Down(j.buttons[kButtonOfBit[bit]])) {
            buttons |= 1u << bit;
        }
    }
    // Only the eight exact directions count; anything else, centred included, is none.
    switch (j.pov) {
        case 0:
            buttons |= kPadUp;
            break;
        case 4500:
            buttons |= kPadUp | kPadRight;
            break;
        case 9000:
            buttons |= kPadRight;
            break;
        case 13500:
            buttons |= kPadRight | kPadDown;
            break;
        case 18000:
            buttons |= kPadDown;
            break;
        case 22500:
            buttons |= kPadDown | kPadLeft;
            break;
        case 27000:
            buttons |= kPadLeft;
            break;
        case 31500:
            buttons |= kPadLeft | kPadUp;
            break;
        default:
            break;
    }
    return buttons;
}

PadSnapshot PadFromJoystick(const platform::JoystickSnapshot& j) {
    PadSnapshot pad;
    pad.buttons = PadButtonsFromJoystick(j);
    pad.leftX = j.x;
    pad.leftY = j.y;
    pad.rightX = j.z;
    pad.rightY = j.rz;
    return pad;
}

bool InputDevices::Initialize(platform::InputBackend* backend) {
    g_devices.backend = backend;
    if (backend == nullptr) {
        return false;
    }
    // Each device on its own: one that fails leaves the others usable.
    ProbeAndOpenJoystick();
    const bool keyboard = backend->OpenKeyboard();
    const bool mouse = backend->OpenMouse();
    return keyboard && mouse;
}

void InputDevices::Rescan() {
    if (g_devices.backend == nullptr) {
        return;
    }
    g_devices.backend->CloseJoystick();
    ProbeAndOpenJoystick();
}

void InputDevices::ReleasePad() {
    if (g_devices.backend != nullptr && g_devices.backend->HasJoystick()) {
        g_devices.backend->CloseJoystick();
    }
    g_devices.controllerIds.clear();
}

bool InputDevices::JoystickStillReadable() {
    platform::JoystickSnapshot probe;
    return g_devices.backend != nullptr && g_devices.backend->HasJoystick() &&
           g_devices.backend->ReadJoystick(probe);
}

void InputDevices::PollPad() {
    PadSnapshot& pad = g_devices.pad;
    pad.buttons = 0;
    platform::InputBackend* backend = g_devices.backend;
    bool read = false;
    if (backend != nullptr && !backend->HasJoystick()) {
        platform::ControllerSnapshot controller;
        if (backend->ReadController(0, controller)) {
            pad = PadFromController(controller);
            g_devices.padPresent = kPadController;
            read = true;
        }
    } else if (backend != nullptr) {
        platform::JoystickSnapshot joystick;
        if (backend->ReadJoystick(joystick)) {
            pad = PadFromJoystick(joystick);
            g_devices.padPresent = kPadJoystick;
            read = true;
        }
    }
    if (!read) {
        // Without a read the sticks would keep their last deflection and keep steering.
        pad = PadSnapshot();
    }
}

void InputDevices::PollKeyboard() {
    platform::InputBackend* backend = g_devices.backend;
    // The keyboard is a foreground device: in the background its poll fails, and the frame
    // tick alone feeds the key state (all released). A host that still answers then must not
    // feed it too, or every unfocused frame would read the held keys released anew.
    if (backend == nullptr || !backend->HasKeyboard() || !WindowHasFocus) {
        return;
    }
    platform::KeyboardSnapshot snapshot;
    if (!backend->ReadKeyboard(snapshot)) {
        return;
    }
    g_devices.rawKeys = snapshot.keys;
    g_keyboardState.Update(g_devices.rawKeys);
}

void InputDevices::PollMouse() {
    platform::InputBackend* backend = g_devices.backend;
    if (backend == nullptr || !backend->HasMouse()) {
        return;
    }
    platform::MouseSnapshot mouse;
    if (!backend->ReadMouse(mouse)) {
        return;
    }
    const float width = static_cast<float>(mouse.clientWidth);
    const float height = static_cast<float>(mouse.clientHeight);
    // An empty client area (a minimised window) has no letterbox to map through: the pen stays
    // where it was rather than turning into infinities that screens would cast to integers.
    LowerScreenPoint point = g_devices.touch;
    if (mouse.clientWidth > 0 && mouse.clientHeight > 0) {
        ScreenCameraProjection camera;
        if (g_devices.cameraSource == nullptr || !g_devices.cameraSource(width, height, camera)) {
            camera = LetterboxScreenCamera(width, height);
        }
        point = MapCursorToLowerScreen(camera, static_cast<float>(mouse.cursorX),
                                       static_cast<float>(mouse.cursorY), width, height);
    }
    g_devices.previousTouch = g_devices.touch;
    g_devices.touch = point;

    // Motion either way counts, so drags to the left and upwards are moves too.
    const bool moved = std::abs(mouse.motionX) > 1 || std::abs(mouse.motionY) > 1;
    for (int i = 0; i < kTouchPointerCount; ++i) {
        const bool down = Down(mouse.buttons[static_cast<size_t>(i)]);
        const bool touching = g_touchInput.pointers[static_cast<size_t>(i)].state.touching;
        std::vector<TouchEvent>& events = g_devices.touchEvents[static_cast<size_t>(i)];
        auto current = std::find_if(events.begin(), events.end(),
                                    [i](const TouchEvent& e) { return e.id == i; });
        if (!touching) {
            // One pending press is enough: while the touch state is not updated (no frame
            // tick), the list must not grow.
            if (down && current == events.end()) {
                events.push_back(TouchEvent{i, TouchEvent::kPress, point.u, point.v, point.u,
                                            point.v, 0.0f, 0.0f});
            }
            continue;
        }
        if (current == events.end()) {
            continue;
        }
        current->x = point.u;
        current->y = point.v;
        if (!down) {
            current->type = TouchEvent::kRelease;
            current->endX = point.u;
            current->endY = point.v;
        } else {
            current->type = moved ? TouchEvent::kMove : TouchEvent::kHold;
        }
    }

    // A quick double click of the middle button acts as Start.
    if (Down(mouse.buttons[platform::kMouseMiddle]) && g_touchInput.pointers[2].state.tap) {
        g_devices.pad.buttons |= kPadStart;
    }
}

void InputDevices::Release() {
    if (g_devices.backend != nullptr) {
        g_devices.backend->ReleaseAll();
    }
    g_devices.controllerIds.clear();
    g_devices.backend = nullptr;
}

void InputDevices::SetScreenCameraSource(ScreenCameraSource source) {
    g_devices.cameraSource = source;
}

PadSnapshot& InputDevices::Pad() {
    return g_devices.pad;
}
std::array<uint8_t, 256>& InputDevices::RawKeys() {
    return g_devices.rawKeys;
}
int32_t InputDevices::PadPresentKind() {
    return g_devices.padPresent;
}
void InputDevices::ClearPadPresent() {
    g_devices.padPresent = kPadNone;
}
LowerScreenPoint InputDevices::TouchPosition() {
    return g_devices.touch;
}
LowerScreenPoint InputDevices::PreviousTouchPosition() {
    return g_devices.previousTouch;
}
std::vector<TouchEvent>& InputDevices::TouchEvents(int pointer) {
    return g_devices
        .touchEvents[static_cast<size_t>(std::clamp(pointer, 0, kTouchPointerCount - 1))];
}
const std::vector<uint32_t>& InputDevices::ControllerIds() {
    return g_devices.controllerIds;
}
bool InputDevices::HasJoystick() {
    return g_devices.backend != nullptr && g_devices.backend->HasJoystick();
}
