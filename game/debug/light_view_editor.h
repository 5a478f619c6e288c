#pragma once

// The light and viewpoint editor of the in-game screen, switched by its debug item. While it
// is on, the stick swings the camera on an orbit around the player (X and Y zoom), up and
// down pick one of seven values (the lamp offset, the orbit centre's offset, the field of
// view), left and right change it, decide resets and cancel leaves. The orbit, once started,
// keeps the camera until a decide clears it, also after the editor is left. The lower screen
// lists the values while the editor is on.
//
// The in-game screen owns one and calls it at three points of its frame: Input at the end of
// its input step while IsOn (instead of the player's input), UpdateCamera where the camera
// takes its desired points (its own rule only when that returns false) and LampPosition where
// the motion light is placed; DrawLower in its lower-screen draw while IsOn. Game thread only.

#include <array>
#include <cstdint>
#include <string>

#include "runtime/matrix.h"

class CameraManager;
class TextSpriteList;

// One frame's input to the editor.
struct LightViewInput {
    float horizontal = 0.0f;  // GetHorizontalAxis
    float vertical = 0.0f;    // GetVerticalAxis
    uint32_t held = 0;        // the pad's held word
    uint32_t pressed = 0;     // the pad's newly pressed word
    bool decideKey = false;   // the configured decide key, newly pressed
    bool cancelKey = false;   // the configured cancel key, newly pressed
};

// This frame's input from the input state and the menus' key configuration.
LightViewInput ReadLightViewInput();

// Where the player's camera stands this frame, and the player.
struct PlayerCameraPoints {
    Vector3 eye{0, 0, 0};
    Vector3 lookAt{0, 0, 0};
    Vector3 position{0, 0, 0};
};

class LightViewEditor {
public:
    // 88.2 degrees.
    static constexpr float kPitchLimit = 1.5393804f;
    static constexpr float kMinDistance = 2.0f;
    static constexpr float kMaxDistance = 100.0f;
    static constexpr int32_t kParameterCount = 7;
    static constexpr int32_t kFieldOfViewParameter = 6;
    static constexpr float kResetFieldOfView = 30.0f;
    // The field of view stays inside these: at 0 or 180 degrees the projection degenerates.
    static constexpr float kMinFieldOfView = 1.0f;
    static constexpr float kMaxFieldOfView = 179.0f;

    bool IsOn() const { return on_; }
    // What the editor's debug item does.
    void Toggle() { on_ = !on_; }
    bool IsOrbitSet() const { return orbit_; }

    // The input step, while the editor is on (does nothing while it is off). `camera` gets
    // its field of view changed.
    void Input(const LightViewInput& input, const PlayerCameraPoints& player,
               CameraManager& camera);
    // While the orbit is set: drives the camera around the player (snapping while the
    // editor is on) and returns true; else leaves the camera alone and returns false.
    bool UpdateCamera(CameraManager& camera, const Vector3& playerPosition) const;
    // Where the motion light goes: the lamp moved by the light offset.
    Vector3 LampPosition(const Vector3& lamp) const;

    // One text of the lower screen, at x 10.
    struct Line {
        int32_t y = 0;
        // White when set, else grey.
        bool highlighted = false;
        std::u16string text;
    };
    static constexpr size_t kLineCount = 8;
    std::array<Line, kLineCount> LowerScreenLines(float fieldOfView) const;
    // The lines through the text drawer.
    void DrawLower(TextSpriteList& drawer, float fieldOfView) const;

    // 0, 1, 2 light offset x, y, z; 3, 4, 5 view offset x, y, z; 6 field of view.
    int32_t selected = 0;
    Vector3 lightOffset{0, 0, 0};
    // The orbit's centre from the player's position.
    Vector3 viewOffset{0, 0, 0};
    float yaw = 0.0f;
    float pitch = 0.0f;
    float distance = 0.0f;

private:
    void StartOrbit(const PlayerCameraPoints& player);
    void ChangeSelected(float change, CameraManager& camera);

    bool on_ = false;
    bool orbit_ = false;
};
