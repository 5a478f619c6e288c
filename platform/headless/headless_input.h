#pragma once

#include <vector>

#include "platform/input_backend.h"

namespace platform::headless {

// Input without hardware: tests and the headless runner set what the devices report for the
// next frame. Snapshots persist until changed, except the mouse's relative motion and wheel,
// which every read consumes, also one refused for lack of focus.
class HeadlessInput final : public InputBackend {
public:
    // What the host lets open; both true by default.
    void SetKeyboardAvailable(bool available) { keyboardAvailable_ = available; }
    void SetMouseAvailable(bool available) { mouseAvailable_ = available; }
    void SetFocus(bool focused) { focused_ = focused; }
    bool HasFocus() const { return focused_; }

    KeyboardSnapshot& Keyboard() { return keyboard_; }
    void SetKey(uint8_t dik, bool down) { keyboard_.keys[dik] = down ? kInputDown : 0; }
    MouseSnapshot& Mouse() { return mouse_; }
    void SetMouseButton(MouseButton button, bool down) {
        mouse_.buttons[button] = down ? kInputDown : 0;
    }
    // Moves the cursor and adds the move to the pending relative motion.
    void MoveCursorTo(int32_t x, int32_t y);
    void SetClientSize(int32_t width, int32_t height) {
        mouse_.clientWidth = width;
        mouse_.clientHeight = height;
    }

    // Pads: each attached pad has its own snapshot; a game controller answers ReadController,
    // any pad opened as the joystick answers ReadJoystick. Returns the pad's handle.
    int AttachPad(const PadDeviceInfo& info);
    void DetachPad(int handle);
    ControllerSnapshot* Controller(int handle);
    JoystickSnapshot* Joystick(int handle);
    // The handle of the open joystick, -1 without one.
    int OpenJoystickHandle() const { return joystickHandle_; }

    bool OpenKeyboard() override;
    bool OpenMouse() override;
    bool HasKeyboard() const override { return keyboardOpen_; }
    bool HasMouse() const override { return mouseOpen_; }
    bool ReadKeyboard(KeyboardSnapshot& out) override;
    bool ReadMouse(MouseSnapshot& out) override;
    std::vector<PadDeviceInfo> ListPads() override;
    bool OpenJoystick(std::size_t index) override;
    void CloseJoystick() override { joystickHandle_ = -1; }
    bool HasJoystick() const override { return joystickHandle_ >= 0; }
    bool ReadJoystick(JoystickSnapshot& out) override;
    bool ReadController(int slot, ControllerSnapshot& out) override;
    void ReleaseAll() override;

private:
    struct Pad {
        int handle = 0;
        PadDeviceInfo info;
        ControllerSnapshot controller;
        JoystickSnapshot joystick;
    };
    Pad* FindPad(int handle);

    bool keyboardAvailable_ = true;
    bool mouseAvailable_ = true;
    bool keyboardOpen_ = false;
    bool mouseOpen_ = false;
    bool focused_ = true;
    KeyboardSnapshot keyboard_;
    MouseSnapshot mouse_;
    std::vector<Pad> pads_;           // attached, in attach order
    std::vector<int> listedHandles_;  // the pads of the last ListPads()
    int nextHandle_ = 1;
    int joystickHandle_ = -1;
};

}  // namespace platform::headless
