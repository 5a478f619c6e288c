/*
 * Turns a desired look-at point and eye into the matrices the shaders read and the volume and pan
 * of sound effects. Update comes first in a frame: it advances shake and lean, then eases target
 * and eye. BuildMatrices applies shake and lean to copies of those points, and Upload and
 * WorldToScreen read the matrices it leaves behind.
 */
#include "game/field/camera.h"

#include <cmath>

#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/shader_program.h"
#include "runtime/random.h"
#include "sound/sound_handle.h"
#include "sound/sound_tables.h"

namespace {

float Clamp(float v, float low, float high) {
    return v < low ? low : (v > high ? high : v);
}

void SendMatrix(const ShaderProgram* program, int index, const Matrix44& m) {
    if (program && program->HasUniform(index))
        glapi::UniformMatrix4fv(program->GetUniformLocation(index), 1, GL_FALSE, m.m);
}

}  // namespace

CameraManager::CameraManager(CRandBase* random) : random_(random ? random : &GetRandom()) {
    Setup();
}

void CameraManager::Setup() {
    eye = {0.0f, 10.0f, -20.0f};
    direction = {0.0f, 0.0f, 1.0f};
    target = {0.0f, 0.0f, 0.0f};
    up = {0.0f, 1.0f, 0.0f};
    fieldOfView = 30.0f;
    projection.SetIdentity();
    view.SetIdentity();
    projectionView.SetIdentity();
    inverseViewRotation.SetIdentity();
    viewInverseUpload.SetIdentity();
    lean = 0.0f;
    leanSpeed = 0.0f;
    shakeFramesLeft = 0;
    shakeDuration = 0;
    shakeAmplitude = 0.0f;
    shakeFlags = 0;
    shakeOffsetX = 0.0f;
    shakeOffsetY = 0.0f;
    soundEnabled = true;
    snap = false;
}

// The random branch keeps the top 24 bits, which a float holds exactly, and scales them to [0, 1):
// r = 0xC0000000 becomes 0.75 and yields half the amplitude. The other branch flips the sign with
// the parity of the frames left.
float CameraManager::ShakeOffset(float amplitude, int32_t framesLeft) {
    if (shakeFlags & kShakeRandom) {
        const uint32_t r = random_->GenRand();
        return (float(r >> 8) * 5.9604645e-8f - 0.5f) * amplitude * 2.0f;
    }
    return (framesLeft & 1) ? -amplitude : amplitude;
}

void CameraManager::Update(const Vector3& desiredTarget, const Vector3& desiredEye) {
    if (shakeFramesLeft > 0) {
        // The count drops before use, so a decaying shake of 10 frames runs from 0.9 of its
        // amplitude down to 0 on its last frame.
        const int32_t n = --shakeFramesLeft;
        float amplitude = shakeAmplitude;
        if (shakeFlags & kShakeDecay)
            amplitude *= shakeDuration > 0 ? float(n) / float(shakeDuration) : 0.0f;
        const bool both = (shakeFlags & (kShakeX | kShakeY)) == 0;
        if (both || (shakeFlags & kShakeX))
            shakeOffsetX = ShakeOffset(amplitude, n);
        if (both || (shakeFlags & kShakeY))
            shakeOffsetY = ShakeOffset(amplitude, n);
    } else {
        shakeOffsetX = 0.0f;
        shakeOffsetY = 0.0f;
    }

    // k is the share of the old position that stays: an update covers a tenth of the remaining
    // way, and a snap covers all of it, once.
    float k = 0.9f;
    if (snap) {
        k = 0.0f;
        snap = false;
    } else if (leanSpeed == 0.0f) {
        // Must run before eye is eased, since it measures the gap still to cover: an eye.x 20
        // short of its goal adds -0.1.
        lean = Clamp(lean + (eye.x - desiredEye.x) * 0.005f, -1.0f, 1.0f);
    }
    // A set leanSpeed unwinds the lean and stops at zero instead of crossing it: 0.05 at speed
    // 0.02 gives 0.03, 0.01, 0. A speed whose sign opposes the lean zeroes it at once.
    if (leanSpeed != 0.0f && lean != 0.0f) {
        lean -= leanSpeed;
        if ((leanSpeed > 0.0f && lean <= 0.0f) || (leanSpeed < 0.0f && lean >= 0.0f))
            lean = 0.0f;
    }
    const float rest = 1.0f - k;
    target = {target.x * k + desiredTarget.x * rest, target.y * k + desiredTarget.y * rest,
              target.z * k + desiredTarget.z * rest};
    eye = {eye.x * k + desiredEye.x * rest, eye.y * k + desiredEye.y * rest,
           eye.z * k + desiredEye.z * rest};
    direction = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    direction.Normalize({0.0f, 1.0f, 0.0f});
}

void CameraManager::BuildMatrices() {
    const float t = std::tan(fieldOfView * 3.14159265f / 180.0f * 0.5f);
    projection.Clear();
    projection.m[0] = 1.0f / (t * 1.6666666f);
    projection.m[5] = 1.0f / t;
    // With w = -z, these terms put depth 0 at 5 units before the eye and depth 1 at 800.
    projection.m[10] = -1.0062894f;
    projection.m[11] = -1.0f;
    projection.m[14] = -5.0314465f;
    projection.m[15] = 0.0f;

    // Shake shifts both points alike and keeps the view angle, while lean moves them apart: 0.5
    // puts the eye 2 to one side and the target 2 to the other.
    const Vector3 leanedEye{eye.x + shakeOffsetX + 4.0f * lean, eye.y + shakeOffsetY,
                            eye.z + 2.0f * std::fabs(lean)};
    const Vector3 leanedTarget{target.x + shakeOffsetX - 4.0f * lean, target.y + shakeOffsetY,
                               target.z};
    MatrixLookAt(&view, leanedEye, leanedTarget, up);
    projectionView.SetProduct(projection, view);
    inverseViewRotation = view;
    inverseViewRotation.m[12] = inverseViewRotation.m[13] = inverseViewRotation.m[14] = 0.0f;
    inverseViewRotation.Invert();
}

void CameraManager::Upload() {
    const ShaderProgram* program = CGraphic::GetInstance().GetCurrentProgram();
    SendMatrix(program, kUniformMtxPrj, projection);
    SendMatrix(program, kUniformMtxView, view);
    // The view's rotation is orthonormal: its inverse is its transpose.
    Matrix44 rotation = view;
    // Without this the transpose would carry the translation into the bottom row.
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row)
            viewInverseUpload.m[4 * column + row] = rotation.m[4 * row + column];
    }
    SendMatrix(program, kUniformMtxViewInv, viewInverseUpload);
}

void CameraManager::WorldToScreen(const Vector3& p, Vector3* screen) const {
    if (!screen)
        return;
    const float* m = projectionView.m;
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // After the divide, -1 to 1 spans the screen, so x = 0 lands on 200; y is flipped, so 1
    // becomes row 0. This holds for points before the eye, where w is positive.
    screen->x = (x / w + 1.0f) * 400.0f * 0.5f;
    screen->y = (2.0f - (y / w + 1.0f)) * 240.0f * 0.5f;
    screen->z = z / w;
}

float CameraManager::SoundVolumeAt(float d) {
    if (d <= 30.0f)
        return 1.0f;
    // The floor takes over at 183, so the volume stays 0.1 from there to 200; at 115 it is 0.5.
    if (d <= 200.0f)
        return std::fmax(0.1f, 1.0f - (d - 30.0f) / 170.0f);
    return 0.0f;
}

float CameraManager::SoundPanFor(float targetX, float x) {
    return Clamp((targetX - x) / 50.0f, -1.0f, 1.0f);
}

Vector3 CameraManager::PathDirection() const {
    const float x = -direction.z;
    const float z = direction.x;
    const float length = std::sqrt(x * x + z * z);
    if (!(length > 0.0f))
        return {-1.0f, 0.0f, 0.0f};
    return {x / length, 0.0f, z / length};
}

void CameraManager::PlaySound3D(int32_t index, const Vector3& q) {
    if (!soundEnabled)
        return;
    const float dx = target.x - q.x;
    const float dy = target.y - q.y;
    const float dz = target.z - q.z;
    // Distance is measured from the eased target, so a shake does not make the volume flutter.
    const float volume = SoundVolumeAt(std::sqrt(dx * dx + dy * dy + dz * dz));
    const float pan = SoundPanFor(target.x, q.x);
    const char16_t* name = GetSeName(index);
    if (!name || !name[0])
        return;
    CSoundChannel* channel = SeGroup.Channel(0);
    const int32_t key = PlaySeByName(channel, name);
    if (channel) {
        channel->SetVolume(key, volume);
        channel->SetHandlePan(key, pan);
    }
}
