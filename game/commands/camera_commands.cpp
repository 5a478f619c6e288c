#include "game/commands/command_families.h"
#include "game/commands/command_helpers.h"

namespace {

using namespace commands;

// The point above an object that the camera looks at when it follows it.
constexpr Vector3 kLookOffset{0.0f, 15.0f, 0.0f};

// Time 0 hands the camera back to the player; -1 holds it where it looks; otherwise it
// glides to the target over ms x 33 / 1000 frames and stays there.
CommandEnd MoveCameraTo(Thread& thread, ActionScreen& screen, const Vector3& target) {
    const int32_t ms = thread.ArgInt(5);
    CameraManager& camera = screen.Camera();
    if (ms == 0) {
        screen.SetCameraTarget(target, 0, 0.0f);
        return CommandEnd::kAtOnce;
    }
    if (ms == -1) {
        screen.SetCameraTarget(camera.target, 0, -1.0f);
        return CommandEnd::kAtOnce;
    }
    const double frames = MoveFrames(ms);
    double speed = DistanceBetween(camera.target, target) / frames;
    if (speed == 0.0 && frames > 0.0) {
        // Already looking there: a speed of 0 would hand the camera back to the player
        // instead of keeping it on the target.
        speed = 1.0e-3;
    }
    screen.SetCameraTarget(target, static_cast<int32_t>(frames), static_cast<float>(speed));
    if (frames > 0.0) {
        thread.SetResultInt(ms);
    }
    return CommandEnd::kAtOnce;
}

Vector3 CameraTargetOf(Thread& thread, ActionScreen& screen) {
    return Add(Add(screen.ObjectPositionOrZero(thread.Arg(0).Text()), ArgTenths3(thread, 1)),
               kLookOffset);
}

CommandEnd MoveCamera(Thread& thread) {
    if (thread.Screen() == nullptr) {
        return CommandEnd::kAtOnce;
    }
    ActionScreen& screen = *thread.Screen();
    return MoveCameraTo(thread, screen, CameraTargetOf(thread, screen));
}

// As MoveCamera, with the target's x kept where the player's camera limits allow.
CommandEnd MoveCameraLimited(Thread& thread) {
    if (thread.Screen() == nullptr) {
        return CommandEnd::kAtOnce;
    }
    ActionScreen& screen = *thread.Screen();
    Vector3 target = CameraTargetOf(thread, screen);
    if (screen.Player() != nullptr) {
        target.x = screen.Player()->ClampCameraPoint(target).x;
    }
    return MoveCameraTo(thread, screen, target);
}

CommandEnd ShakeCamera(Thread& thread) {
    if (thread.Screen() == nullptr) {
        return CommandEnd::kAtOnce;
    }
    CameraManager& camera = thread.Screen()->Camera();
    const int32_t frames = MoveFramesCut(thread.ArgInt(0));
    camera.shakeFramesLeft = frames;
    camera.shakeDuration = frames;
    camera.shakeAmplitude = thread.ArgTenths(1);
    camera.shakeFlags = thread.ArgInt(2);
    return CommandEnd::kAtOnce;
}

constexpr ScriptCommandSpec kCommands[] = {
    {"MoveCamera", 28, 6, MoveCamera},
    {"MoveCameraLimited", 29, 6, MoveCameraLimited},
    {"ShakeCamera", 30, 3, ShakeCamera},
};

}  // namespace

ScriptCommandFamily CameraCommands() {
    return kCommands;
}
