/*
 * Plays the keyboard, mouse and pads from snapshots held in memory: callers fill them in through
 * setters, references and pointers, and the read methods copy them out. Keyboard and mouse reads
 * need both an opened device and the focus flag, while pad reads ignore focus. A joystick is
 * reached by calling ListPads, which records handles, and then OpenJoystick with an index into
 * that list. A game controller needs no opening and is looked up by slot.
 */
#include "platform/headless/headless_input.h"

#include <algorithm>

namespace platform::headless {

void HeadlessInput::MoveCursorTo(int32_t x, int32_t y) {
    // The difference is taken before the cursor is overwritten, and it accumulates between reads:
    // moving x from 0 to 10 and then to 4 leaves a motion of 10 - 6 = 4.
    mouse_.motionX += x - mouse_.cursorX;
    mouse_.motionY += y - mouse_.cursorY;
    mouse_.cursorX = x;
    mouse_.cursorY = y;
}

int HeadlessInput::AttachPad(const PadDeviceInfo& info) {
    Pad pad;
    pad.handle = nextHandle_++;
    pad.info = info;
    pads_.push_back(pad);
    return pad.handle;
}

// A detached pad that is open as the joystick stays open, but its reads fail, as with a
// device pulled out.
void HeadlessInput::DetachPad(int handle) {
    std::erase_if(pads_, [handle](const Pad& pad) { return pad.handle == handle; });
}

// The pointer leads into pads_, so attaching or detaching a pad can invalidate it.
HeadlessInput::Pad* HeadlessInput::FindPad(int handle) {
    for (Pad& pad : pads_) {
        if (pad.handle == handle) {
            return &pad;
        }
    }
    return nullptr;
}

ControllerSnapshot* HeadlessInput::Controller(int handle) {
    Pad* pad = FindPad(handle);
    return pad ? &pad->controller : nullptr;
}

JoystickSnapshot* HeadlessInput::Joystick(int handle) {
    Pad* pad = FindPad(handle);
    return pad ? &pad->joystick : nullptr;
}

bool HeadlessInput::OpenKeyboard() {
    keyboardOpen_ = keyboardAvailable_;
    return keyboardOpen_;
}

bool HeadlessInput::OpenMouse() {
    mouseOpen_ = mouseAvailable_;
    return mouseOpen_;
}

bool HeadlessInput::ReadKeyboard(KeyboardSnapshot& out) {
    if (!keyboardOpen_ || !focused_) {
        return false;
    }
    out = keyboard_;
    return true;
}

bool HeadlessInput::ReadMouse(MouseSnapshot& out) {
    if (!mouseOpen_) {
        return false;
    }
    const MouseSnapshot current = mouse_;
    // Motion made in the background is not reported later, as with a foreground device.
    mouse_.motionX = 0;
    mouse_.motionY = 0;
    mouse_.wheel = 0;
    if (!focused_) {
        return false;
    }
    out = current;
    return true;
}

std::vector<PadDeviceInfo> HeadlessInput::ListPads() {
    std::vector<PadDeviceInfo> list;
    listedHandles_.clear();
    for (const Pad& pad : pads_) {
        list.push_back(pad.info);
        listedHandles_.push_back(pad.handle);
    }
    return list;
}

bool HeadlessInput::OpenJoystick(std::size_t index) {
    joystickHandle_ = -1;
    // The index selects a remembered handle, so pads attached or detached since the listing do not
    // shift it. A refused open still leaves the previous joystick closed.
    if (index >= listedHandles_.size() || FindPad(listedHandles_[index]) == nullptr) {
        return false;
    }
    joystickHandle_ = listedHandles_[index];
    return true;
}

bool HeadlessInput::ReadJoystick(JoystickSnapshot& out) {
    Pad* pad = joystickHandle_ >= 0 ? FindPad(joystickHandle_) : nullptr;
    if (pad == nullptr) {
        return false;
    }
    out = pad->joystick;
    return true;
}

bool HeadlessInput::ReadController(int slot, ControllerSnapshot& out) {
    int seen = 0;
    for (const Pad& pad : pads_) {
        if (!pad.info.isGameController) {
            continue;
        }
        // Slots count game controllers only: with a plain joystick attached first, slot 0 is the
        // second pad. A negative slot matches nothing.
        if (seen++ == slot) {
            out = pad.controller;
            return true;
        }
    }
    return false;
}

void HeadlessInput::ReleaseAll() {
    keyboardOpen_ = false;
    mouseOpen_ = false;
    joystickHandle_ = -1;
}

}  // namespace platform::headless
