#pragma once

// The perspective camera of the upper screen in the in-game screen. Each frame it eases
// towards the desired look-at and eye points, leans sideways with horizontal movement, adds
// a shake, and builds its matrices for the 400 x 240 screen. It also projects world points
// to the screen and plays positional sound effects that fade with the distance from its
// look-at point. The random shake draws from the game's generator, so a replay shakes alike.

#include <cstdint>

#include "runtime/matrix.h"

class CRandBase;

class CameraManager {
public:
    // Shake flags: bit 0 x axis, bit 1 y axis (neither: both), bit 2 random, bit 3 decay.
    static constexpr int32_t kShakeX = 1;
    static constexpr int32_t kShakeY = 2;
    static constexpr int32_t kShakeRandom = 4;
    static constexpr int32_t kShakeDecay = 8;

    // random: the generator the shake draws from (null: the game's global one).
    explicit CameraManager(CRandBase* random = nullptr);
    virtual ~CameraManager() = default;
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    // Eye (0, 10, -20), target 0, up (0, 1, 0), field of view 30, identity matrices, no lean
    // or shake, sound on, no snap.
    void Setup();
    void Update(const Vector3& desiredTarget, const Vector3& desiredEye);
    void BuildMatrices();
    // "mtxPrj", "mtxView" and "mtxViewInv" to the current program, each when it has it.
    void Upload();
    // Top-left origin, y down, 400 x 240; z is the depth after the divide. Nothing is
    // written through a null pointer.
    void WorldToScreen(const Vector3& world, Vector3* screen) const;
    // The screen's rightward direction on the ground: (-d.z, 0, d.x) of the view direction
    // d, of unit length however far the camera looks down (actors step and reach along it);
    // (-1, 0, 0) for a camera looking straight up or down.
    Vector3 PathDirection() const;
    // Plays sound effect `index` with a volume that falls with the distance from the
    // target and a pan from the horizontal offset (virtual so tests can listen).
    virtual void PlaySound3D(int32_t index, const Vector3& position);

    // The volume at a distance: 1 within 30, falling linearly to 0.1 at 200, 0 beyond.
    static float SoundVolumeAt(float distance);
    // clamp((targetX - x) / 50, -1, 1).
    static float SoundPanFor(float targetX, float x);

    Vector3 eye{0, 10, -20};
    Vector3 direction{0, 0, 1};
    Vector3 target{0, 0, 0};
    Vector3 up{0, 1, 0};
    float fieldOfView = 30.0f;
    Matrix44 projection{};
    Matrix44 view{};
    Matrix44 projectionView{};
    Matrix44 inverseViewRotation{};
    Matrix44 viewInverseUpload{};
    float lean = 0.0f;
    float leanSpeed = 0.0f;
    int32_t shakeFramesLeft = 0;
    int32_t shakeDuration = 0;
    float shakeAmplitude = 0.0f;
    int32_t shakeFlags = 0;
    float shakeOffsetX = 0.0f;
    float shakeOffsetY = 0.0f;
    bool soundEnabled = true;
    bool snap = false;

private:
    float ShakeOffset(float amplitude, int32_t framesLeft);

    CRandBase* random_;
};
