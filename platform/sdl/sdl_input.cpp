/*
 * Reads the keyboard, mouse and pads through SDL and translates them into the backend's snapshots.
 * Keyboard and mouse are polled from SDL's current state, but the wheel exists only as events, so
 * an event watch collects its notches until ReadMouse takes them. Joysticks are opened by an index
 * into the last ListPads result, whereas game controllers are opened on demand by ReadController
 * and kept in slot order. Pads depend on the subsystems started in the constructor, and the
 * keyboard and mouse on the video subsystem being up already.
 */
#include "platform/sdl/sdl_input.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/sdl/sdl_key_codes.h"

namespace platform::sdl {
namespace {

// SDL calls this as events are added to its queue, so notches are counted whoever polls the queue.
// The event itself stays there for its normal reader, and SDL ignores a watch's return value.
int WatchWheel(void* userdata, SDL_Event* event) {
    if (event->type == SDL_MOUSEWHEEL) {
        const int32_t notches =
            event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y : event->wheel.y;
        static_cast<SdlInput*>(userdata)->AddWheel(notches);
    }
    return 1;
}

// -32768..32767 onto -1000..1000, 0 staying 0.
int32_t ScaleAxis(int16_t value) {
    // Shifting to 0..65535 first makes the division round one way only. For 0 it gives 65536000 /
    // 65535 = 1000, less 1000 is 0; the ends give exactly -1000 and 1000. The largest product,
    // 131070000, fits in 32 bits.
    return (static_cast<int32_t>(value) + 32768) * 2000 / 65535 - 1000;
}

// SDL's stick y points down; the controller snapshot's points up.
int16_t FlipY(int16_t value) {
    // Negating -32768 gives 32768, one more than int16_t holds, so it is capped at 32767. The
    // negation is done in 32 bits for the same reason.
    return static_cast<int16_t>(std::min<int32_t>(32767, -static_cast<int32_t>(value)));
}

uint8_t TriggerByte(int16_t value) {
    // Dropping seven bits maps 0..32767 onto 0..255: 16384 becomes 128 and 32767 becomes 255.
    // Negative values count as released.
    return static_cast<uint8_t>(std::max<int16_t>(value, 0) >> 7);
}

uint32_t PovFromHat(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        // Covers the centred hat and any combination that is not one of the eight directions.
        default:
            return kPovCentred;
    }
}

// The instance id stays with a device while it is attached, unlike its device index, which can
// change as others come and go.
SDL_JoystickID InstanceOf(SDL_GameController* controller) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
}

}  // namespace

SdlInput::SdlInput() {
    // A pad is read whether or not the window is in front, as the game expects of pads.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    subsystemsUp_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    SDL_AddEventWatch(WatchWheel, this);
}

SdlInput::~SdlInput() {
    // Pads are closed while their subsystems are still up, and the watch is removed before the
    // object it points to is gone.
    ReleaseAll();
    SDL_DelEventWatch(WatchWheel, this);
    if (subsystemsUp_) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }
}

// The keyboard and the mouse come with the video subsystem that carries the window.
bool SdlInput::OpenKeyboard() {
    // Nothing here starts the video subsystem, so opening fails until something else has.
    keyboardOpen_ = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    return keyboardOpen_;
}

bool SdlInput::OpenMouse() {
    mouseOpen_ = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (mouseOpen_) {
        int dx = 0;
        int dy = 0;
        // The call returns the motion since the previous call and resets it; the values are
        // dropped so that the first read does not report older movement.
        SDL_GetRelativeMouseState(&dx, &dy);  // start counting motion from now
    }
    return mouseOpen_;
}

bool SdlInput::ReadKeyboard(KeyboardSnapshot& out) {
    if (!keyboardOpen_ || SDL_GetKeyboardFocus() == nullptr) {
        return false;
    }
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    // Cleared only once the read is certain to succeed, so a refused read leaves the caller's
    // snapshot as it was.
    out.keys.fill(0);
    for (int scancode = 0; scancode < count; ++scancode) {
        if (state[scancode] == 0) {
            continue;
        }
        const uint8_t dik = DikFromScancode(scancode);
        // A zero code means the scancode has no counterpart, and the key is left out.
        if (dik != 0) {
            out.keys[dik] = kInputDown;
        }
    }
    return true;
}

bool SdlInput::ReadMouse(MouseSnapshot& out) {
    if (!mouseOpen_) {
        return false;
    }
    int dx = 0;
    int dy = 0;
    // Motion and wheel are taken before the focus test. If they were left pending, movement made
    // in the background would arrive as one jump on the first read after the focus returns.
    SDL_GetRelativeMouseState(&dx, &dy);
    const int32_t wheel = pendingWheel_;
    pendingWheel_ = 0;
    SDL_Window* window = SDL_GetKeyboardFocus();
    if (window == nullptr) {
        return false;
    }
    int x = 0;
    int y = 0;
    const Uint32 buttons = SDL_GetMouseState(&x, &y);
    if (SDL_GetMouseFocus() != window) {
        // Over another window: take the desktop position relative to our client area.
        int wx = 0;
        int wy = 0;
        SDL_GetGlobalMouseState(&x, &y);
        SDL_GetWindowPosition(window, &wx, &wy);
        // The result may be negative: a pointer at desktop x 500 with the client area starting at
        // 600 gives -100.
        x -= wx;
        y -= wy;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);

    out = MouseSnapshot();
    // Listed in the order of MouseButton, because SDL numbers the middle button before the right
    // one and its masks cannot be derived from the loop index.
    const Uint32 masks[kMouseButtonCount] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK,
                                             SDL_BUTTON_X1MASK, SDL_BUTTON_X2MASK};
    for (int i = 0; i < kMouseButtonCount; ++i) {
        out.buttons[static_cast<size_t>(i)] = (buttons & masks[i]) != 0 ? kInputDown : 0;
    }
    out.motionX = dx;
    out.motionY = dy;
    out.wheel = wheel;
    out.cursorX = x;
    out.cursorY = y;
    out.clientWidth = width;
    out.clientHeight = height;
    return true;
}

std::vector<PadDeviceInfo> SdlInput::ListPads() {
    std::vector<PadDeviceInfo> pads;
    // Cleared before the early return, so that without the subsystems OpenJoystick finds an empty
    // list and fails.
    listedDevices_.clear();
    if (!subsystemsUp_) {
        return pads;
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        PadDeviceInfo info;
        // The product id takes the upper half: product 0x0002 of vendor 0x0001 gives 0x00020001.
        info.vendorProductId = (static_cast<uint32_t>(SDL_JoystickGetDeviceProduct(i)) << 16) |
                               SDL_JoystickGetDeviceVendor(i);
        info.isGameController = SDL_IsGameController(i) == SDL_TRUE;
        pads.push_back(info);
        listedDevices_.push_back(i);
    }
    return pads;
}

bool SdlInput::OpenJoystick(std::size_t index) {
    // The old joystick is closed even if the new one cannot be opened, so a failure leaves none
    // open.
    CloseJoystick();
    if (index >= listedDevices_.size()) {
        return false;
    }
    joystick_ = SDL_JoystickOpen(listedDevices_[index]);
    return joystick_ != nullptr;
}

void SdlInput::CloseJoystick() {
    if (joystick_ != nullptr) {
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
    }
}

bool SdlInput::ReadJoystick(JoystickSnapshot& out) {
    if (joystick_ == nullptr || SDL_JoystickGetAttached(joystick_) != SDL_TRUE) {
        return false;
    }
    out = JoystickSnapshot();
    // Buttons past the twelfth are dropped, and those the device lacks stay up from the reset
    // above.
    const int buttons = std::min(SDL_JoystickNumButtons(joystick_), kJoystickButtonCount);
    for (int b = 0; b < buttons; ++b) {
        out.buttons[static_cast<size_t>(b)] = SDL_JoystickGetButton(joystick_, b) ? kInputDown : 0;
    }
    if (SDL_JoystickNumHats(joystick_) > 0) {
        out.pov = PovFromHat(SDL_JoystickGetHat(joystick_, 0));
    }
    const int axes = SDL_JoystickNumAxes(joystick_);
    int32_t* targets[] = {&out.x, &out.y, &out.z, &out.rz};
    // Axes are taken by number, the first four at most; a two-axis stick leaves z and rz at 0.
    for (int a = 0; a < 4 && a < axes; ++a) {
        *targets[a] = ScaleAxis(SDL_JoystickGetAxis(joystick_, a));
    }
    return true;
}

bool SdlInput::ReadController(int slot, ControllerSnapshot& out) {
    if (!subsystemsUp_ || slot < 0) {
        return false;
    }
    // Forget controllers that went away, then take in newly attached ones.
    std::erase_if(controllers_, [](SDL_GameController* controller) {
        if (SDL_GameControllerGetAttached(controller) == SDL_TRUE) {
            return false;
        }
        // Closed before its pointer is dropped from the list. Controllers behind it move down a
        // slot, and one plugged in again joins at the end.
        SDL_GameControllerClose(controller);
        return true;
    });
    // Devices are scanned only when the slot is not filled yet, so a read of a connected
    // controller skips the search.
    if (static_cast<size_t>(slot) >= controllers_.size()) {
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            if (SDL_IsGameController(i) != SDL_TRUE) {
                continue;
            }
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            const bool open =
                std::any_of(controllers_.begin(), controllers_.end(),
                            [id](SDL_GameController* c) { return InstanceOf(c) == id; });
            // Opening a device twice would make SDL return the same controller again, and one pad
            // would then fill two slots.
            if (open) {
                continue;
            }
            // A controller that cannot be opened is passed over and takes no slot; the next scan
            // tries it again.
            if (SDL_GameController* controller = SDL_GameControllerOpen(i)) {
                controllers_.push_back(controller);
            }
        }
    }
    if (static_cast<size_t>(slot) >= controllers_.size()) {
        return false;
    }
    SDL_GameController* c = controllers_[static_cast<size_t>(slot)];
    struct Pair {
        SDL_GameControllerButton from;
        uint16_t to;
    };
    static constexpr Pair kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kControllerDpadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kControllerDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kControllerDpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kControllerDpadRight},
        {SDL_CONTROLLER_BUTTON_START, kControllerStart},
        {SDL_CONTROLLER_BUTTON_BACK, kControllerBack},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, kControllerLeftThumb},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kControllerRightThumb},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kControllerLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kControllerRightShoulder},
        {SDL_CONTROLLER_BUTTON_A, kControllerA},
        {SDL_CONTROLLER_BUTTON_B, kControllerB},
        {SDL_CONTROLLER_BUTTON_X, kControllerX},
        {SDL_CONTROLLER_BUTTON_Y, kControllerY},
    };
    out = ControllerSnapshot();
    // Each pressed button sets its own bit, so Start and A together give 0x0010 | 0x1000 = 0x1010.
    for (const Pair& pair : kButtons) {
        if (SDL_GameControllerGetButton(c, pair.from) != 0) {
            out.buttons |= pair.to;
        }
    }
    out.leftTrigger = TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    out.rightTrigger = TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    out.leftX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    out.leftY = FlipY(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    out.rightX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    out.rightY = FlipY(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
}

void SdlInput::CloseControllers() {
    for (SDL_GameController* controller : controllers_) {
        SDL_GameControllerClose(controller);
    }
    controllers_.clear();
}

// The pad subsystems stay up, so devices can be opened again afterwards, and the next
// ReadController reopens controllers by itself.
void SdlInput::ReleaseAll() {
    CloseJoystick();
    CloseControllers();
    keyboardOpen_ = false;
    mouseOpen_ = false;
}

}  // namespace platform::sdl
