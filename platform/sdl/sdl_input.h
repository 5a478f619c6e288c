#pragma once

#include <vector>

#include "platform/input_backend.h"

struct _SDL_Joystick;
struct _SDL_GameController;

namespace platform::sdl {

// Input through SDL2: the keyboard and mouse of the window that has input focus, SDL game
// controllers as the fixed-layout controllers and any other SDL joystick as the numbered-button
// pad. Device state advances as the window's event pump runs.
class SdlInput final : public InputBackend {
public:
    SdlInput();
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    bool OpenKeyboard() override;
    bool OpenMouse() override;
    bool HasKeyboard() const override { return keyboardOpen_; }
    bool HasMouse() const override { return mouseOpen_; }
    bool ReadKeyboard(KeyboardSnapshot& out) override;
    bool ReadMouse(MouseSnapshot& out) override;
    std::vector<PadDeviceInfo> ListPads() override;
    bool OpenJoystick(std::size_t index) override;
    void CloseJoystick() override;
    bool HasJoystick() const override { return joystick_ != nullptr; }
    bool ReadJoystick(JoystickSnapshot& out) override;
    bool ReadController(int slot, ControllerSnapshot& out) override;
    void ReleaseAll() override;

    // Wheel notches seen by the event watch since the last mouse read.
    void AddWheel(int32_t notches) { pendingWheel_ += notches; }

private:
    void CloseControllers();

    bool subsystemsUp_ = false;
    bool keyboardOpen_ = false;
    bool mouseOpen_ = false;
    int32_t pendingWheel_ = 0;
    std::vector<int> listedDevices_;  // device indices of the last ListPads()
    _SDL_Joystick* joystick_ = nullptr;
    // Open game controllers by slot, in the order they were found.
    std::vector<_SDL_GameController*> controllers_;
};

}  // namespace platform::sdl
