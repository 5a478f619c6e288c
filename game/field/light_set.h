#pragma once

// The dynamic lights handed to the lighting shaders as the uniform block "gLights": two
// records for the motion light that follows the player (a glow and a beam) and six for the
// current field's lights. Each record is six vec4: colour terms A, B and C (C is the
// per-material ambient term), the position in view space, the direction, and the
// attenuation (linear, constant, 0, enabled).

#include <cstdint>

#include "runtime/matrix.h"

struct LightRecord {
    float v[6][4];

    // Zero except the position's w (1) and the direction (0, -1, 0, 1).
    void Init();
};

class LightSet {
public:
    static constexpr int kRecordCount = 8;
    static constexpr int kFieldLightCount = 6;
    static constexpr int kMotionGlow = 0;
    static constexpr int kMotionBeam = 1;
    static constexpr int kFirstFieldRecord = 2;
    // Ranges at or below this (0 in a damaged file, or negative) are taken as this.
    static constexpr float kMinRange = 0.01f;

    LightSet();

    // The default records: motion glow and beam attenuations, intensity 1 then the motion
    // light switched off at the origin, specular power 6, no field light in use.
    void SetDefault();
    // Field light i (0..5) from a light definition; other indices are ignored.
    void SetLight(int index, const Vector3& position, float range, const Vector3& colour1,
                  const Vector3& colour2, const Vector3& colour3);
    void SetMotionLight(const Vector3& position, const Vector3& direction, float intensity);
    void SetAmbient(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // "gLights" and "gSpecularPower" to the current program, each when it has it.
    void Upload();
    // Positions into view space, enables set, records sent.
    void UploadView(const Matrix44& view);
    // Motion records and field lights on or off for one draw pass; records sent.
    void SetEnables(bool motion, bool field);

    // The whole block as the 48 vec4 the shader reads.
    const float* Data() const { return &records[0].v[0][0]; }

    Vector3 motionDirection{0, 0, 0};
    Vector3 motionPosition{0, 0, 0};
    float motionIntensity = 0.0f;
    LightRecord records[kRecordCount];
    bool used[kFieldLightCount] = {};
    Vector3 fieldPositions[kFieldLightCount] = {};
    Vector3 ambientFactors[kFieldLightCount] = {};
    uint8_t specularPower = 0;

private:
    void SendLights() const;
};

// A light range safe to divide by: ranges below LightSet::kMinRange (and NaN) become it.
float ClampedLightRange(float range);
