/*
 * Keeps the light records that the shaders read and sends them to whichever program is current.
 * World-space positions are stored apart from the records, because UploadView rewrites the
 * view-space ones from them for each camera. SetDefault starts a room, SetLight and SetMotionLight
 * fill in the lights, UploadView must then place and enable them, and SetAmbient followed by
 * Upload can adjust the material terms between draws. SetEnables has to come after UploadView,
 * which turns the lights in use back on.
 */
#include "game/field/light_set.h"

#include <cmath>

#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/shader_program.h"

// The array goes to the GPU as one run of floats, so a record must be exactly 6 x 4 floats of 4
// bytes, without padding.
static_assert(sizeof(LightRecord) == 96);
static_assert(LightSet::kRecordCount * 6 == kLightVec4Count);

namespace {

constexpr int kColourA = 0;
constexpr int kColourB = 1;
constexpr int kColourC = 2;
constexpr int kPosition = 3;
constexpr int kDirection = 4;
constexpr int kAttenuation = 5;

void SetRgb(float* slot, float r, float g, float b) {
    slot[0] = r;
    slot[1] = g;
    slot[2] = b;
}

// floor(v) mod 256 as a byte; a value out of every integer range wraps through fmod, so
// a damaged factor gives a byte, never undefined behaviour.
uint8_t WrapToByte(float v) {
    const double f = std::floor(double(v));
    if (!std::isfinite(f))
        return 0;
    double m = std::fmod(f, 256.0);
    // fmod keeps the sign of its argument: -1 stays -1 and becomes 255 here, while 300 gives 44.
    if (m < 0.0)
        m += 256.0;
    return uint8_t(m);
}

}  // namespace

void LightRecord::Init() {
    for (auto& vec : v) {
        for (float& f : vec)
            f = 0.0f;
    }
    v[kPosition][3] = 1.0f;
    v[kDirection][1] = -1.0f;
    v[kDirection][3] = 1.0f;
}

float ClampedLightRange(float range) {
    return range >= LightSet::kMinRange ? range : LightSet::kMinRange;
}

LightSet::LightSet() {
    for (LightRecord& record : records)
        record.Init();
}

void LightSet::SetDefault() {
    for (LightRecord& record : records)
        record.Init();
    records[kMotionGlow].v[kAttenuation][0] = 1.0f / 12000.0f;
    records[kMotionGlow].v[kAttenuation][1] = 1.0f / 1024.0f;
    records[kMotionBeam].v[kAttenuation][0] = 1.0f / 11000.0f;
    records[kMotionBeam].v[kAttenuation][1] = 1.0f / 1024.0f;
    // The intensity is set to 1 first so that the call below sees a change to 0 and rewrites the
    // records; it would return early if the value were already 0.
    motionIntensity = 1.0f;
    SetMotionLight({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.0f);
    specularPower = 6;
    // A field change starts from no field lights: the previous room's would otherwise keep
    // shining until a light of the same index is defined again.
    for (bool& flag : used)
        flag = false;
}

void LightSet::SetLight(int i, const Vector3& position, float range, const Vector3& colour1,
                        const Vector3& colour2, const Vector3& colour3) {
    if (i < 0 || i >= kFieldLightCount)
        return;
    used[i] = true;
    fieldPositions[i] = position;
    // Kept because SetAmbient overwrites colour term C and needs the original factor each time.
    ambientFactors[i] = colour3;
    LightRecord& record = records[kFirstFieldRecord + i];
    SetRgb(record.v[kColourA], colour2.x, colour2.y, colour2.z);
    SetRgb(record.v[kColourB], colour1.x, colour1.y, colour1.z);
    SetRgb(record.v[kColourC], colour3.x, colour3.y, colour3.z);
    // A range of 10 gives a linear factor of 1 / 2000.
    record.v[kAttenuation][0] = 1.0f / (ClampedLightRange(range) * 200.0f);
    record.v[kAttenuation][1] = 0.00048828125f;
}

void LightSet::SetMotionLight(const Vector3& p, const Vector3& d, float s) {
    const float before = motionIntensity;
    // The offset uses the intensity of the previous call: at 1 there is none, at 0 the light sits
    // 6 lower and up to 3 back along the x direction.
    motionPosition = {p.x + (1.0f - before) * (-3.0f * d.x), p.y + (1.0f - before) * -6.0f, p.z};
    motionDirection = d;
    // Everything below depends on s alone, so an unchanged value needs no rewrite.
    if (s == before)
        return;
    motionIntensity = s;
    LightRecord& glow = records[kMotionGlow];
    // The brightness moves in whole byte steps: s = 0.5 gives 64 / 255.
    const float k = std::floor(128.0f * s) / 255.0f;
    for (int i = 0; i < 4; ++i) {
        glow.v[kColourA][i] = 0.0f;
        glow.v[kColourC][i] = 0.0f;
    }
    glow.v[kColourB][0] = glow.v[kColourB][1] = glow.v[kColourB][2] = k;
    glow.v[kColourB][3] = 0.0f;
    LightRecord& beam = records[kMotionBeam];
    const float a = std::floor(12.0f * s) / 255.0f;
    SetRgb(beam.v[kColourA], a, a, a);
    beam.v[kColourB][0] = 0.0f;
    beam.v[kColourB][1] = 4.0f / 255.0f;
    beam.v[kColourB][2] = 2.0f / 255.0f;
    beam.v[kColourB][3] = 0.0f;
    for (float& f : beam.v[kColourC])
        f = 0.0f;
    // For s from 0 to 1 the divisor runs from 4000 to 10000, so it stays clear of zero.
    beam.v[kAttenuation][0] = 1.0f / ((30.0f * s + 30.0f) * 200.0f - 2000.0f);
    beam.v[kAttenuation][1] = 1.0f / 1024.0f;
}

void LightSet::SetAmbient(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // At intensity 1 the scale is 64, so r = 100 gives 6400 / 255 = 25 in integer division.
    const uint32_t e = WrapToByte(motionIntensity * 64.0f);
    SetRgb(records[kMotionBeam].v[kColourC], float(r * e / 255u) / 255.0f,
           float(g * e / 255u) / 255.0f, float(b * e / 255u) / 255.0f);
    specularPower = a < 10 ? a : 10;
    for (int i = 0; i < kFieldLightCount; ++i) {
        if (!used[i])
            continue;
        const Vector3& f = ambientFactors[i];
        // The product wraps instead of saturating: 200 times 1.5 is 300, which becomes 44.
        SetRgb(records[kFirstFieldRecord + i].v[kColourC], WrapToByte(float(r) * f.x) / 255.0f,
               WrapToByte(float(g) * f.y) / 255.0f, WrapToByte(float(b) * f.z) / 255.0f);
    }
}

void LightSet::SendLights() const {
    const ShaderProgram* program = CGraphic::GetInstance().GetCurrentProgram();
    if (program && program->HasUniform(kUniformGLights))
        glapi::Uniform4fv(program->GetUniformLocation(kUniformGLights), kLightVec4Count, Data());
}

void LightSet::Upload() {
    SendLights();
    const ShaderProgram* program = CGraphic::GetInstance().GetCurrentProgram();
    if (program && program->HasUniform(kUniformGSpecularPower)) {
        glapi::Uniform1f(program->GetUniformLocation(kUniformGSpecularPower),
                         float(specularPower) * 2.0f);
    }
}

void LightSet::UploadView(const Matrix44& view) {
    Vector3 at;
    TransformPoint(at, view, motionPosition);
    for (int i : {kMotionGlow, kMotionBeam}) {
        SetRgb(records[i].v[kPosition], at.x, at.y, at.z);
        records[i].v[kAttenuation][2] = 0.0f;
    }
    SetRgb(records[kMotionGlow].v[kDirection], motionDirection.x, motionDirection.y,
           motionDirection.z);
    const float* m = view.m;
    // Only the rotation part of the matrix is applied, since a direction must not pick up the
    // translation.
    const Vector3& d = motionDirection;
    SetRgb(records[kMotionBeam].v[kDirection], m[0] * d.x + m[4] * d.y + m[8] * d.z,
           m[1] * d.x + m[5] * d.y + m[9] * d.z, m[2] * d.x + m[6] * d.y + m[10] * d.z);
    for (int i = 0; i < kFieldLightCount; ++i) {
        LightRecord& record = records[kFirstFieldRecord + i];
        if (used[i]) {
            TransformPoint(at, view, fieldPositions[i]);
            SetRgb(record.v[kPosition], at.x, at.y, at.z);
            record.v[kAttenuation][2] = 0.0f;
            record.v[kAttenuation][3] = 1.0f;
        } else {
            record.v[kAttenuation][3] = 0.0f;
        }
    }
    records[kMotionGlow].v[kAttenuation][3] = 1.0f;
    records[kMotionBeam].v[kAttenuation][3] = 1.0f;
    SendLights();
}

// Field lights not in use are left alone, so they stay at the 0 given by UploadView.
void LightSet::SetEnables(bool motion, bool field) {
    records[kMotionGlow].v[kAttenuation][3] = motion ? 1.0f : 0.0f;
    records[kMotionBeam].v[kAttenuation][3] = field ? 1.0f : 0.0f;
    for (int i = 0; i < kFieldLightCount; ++i) {
        if (used[i])
            records[kFirstFieldRecord + i].v[kAttenuation][3] = field ? 1.0f : 0.0f;
    }
    SendLights();
}
