/*
 * Turns the draw state asked for by screens and objects into GL calls on whatever program the
 * device holds as current. A uniform write looks up its location first and is dropped when there
 * is no program or the program lacks that uniform, so the same setters serve different shaders.
 * Push, pop, translate and scale change only the model matrix in memory; UploadModelMatrix has to
 * follow them before a draw can see the result. Uniform values stay with the program they were
 * sent to, so after a program switch the state has to be sent again.
 */
#include "render/render_context.h"

#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/shader_program.h"
#include "render/texture.h"

namespace {

ShaderProgram* Current() {
    return CGraphic::GetInstance().GetCurrentProgram();
}

// Sends to a standard uniform of the current program when it has one.
int Location(int index) {
    const ShaderProgram* program = Current();
    return program ? program->GetUniformLocation(index) : -1;
}

void SendMatrix(int index, const Matrix44& m) {
    const int at = Location(index);
    if (at != -1)
        glapi::UniformMatrix4fv(at, 1, GL_FALSE, m.m);
}

void SendInt(int index, int v) {
    const int at = Location(index);
    if (at != -1)
        glapi::Uniform1i(at, v);
}

// Tells the lit programs whether unit 1 holds a normal map or only stands in for one.
void SendNormalMapFlag(bool present) {
    const ShaderProgram* program = Current();
    const int at = program ? program->GetNormalMapFlagLocation() : -1;
    if (at != -1)
        glapi::Uniform1i(at, present ? 1 : 0);
}

// Works on whichever texture unit is active, so the caller selects the unit first. The bind
// precedes the sampler state because GL texture parameters go to the bound texture.
void BindSub(STextureBase& sub) {
    glapi::BindTexture(GL_TEXTURE_2D, GLuint(sub.glName));
    CGraphic::ApplySamplerState(sub.sampler);
}

}  // namespace

RenderContext& GetRenderContext() {
    static RenderContext context;
    return context;
}

void RenderContext::Reset() {
    scratch[0].SetIdentity();
    scratch[1].SetIdentity();
    model.SetIdentity();
    // Only the record changes: no uniform is sent, and the matrix stack keeps its depth and
    // contents.
    color[0] = color[1] = color[2] = color[3] = 1.0f;
    useTexture = 1;
}

void RenderContext::SetScreen(int type) {
    screenType = type;
    width = type == 1 ? 320 : 400;
    height = 240;
    fullRect = {0.0f, 0.0f, float(width), float(height)};
    clipRect = fullRect;
    currentTexture = nullptr;
    useTexture = 1;
    // This resets the record alone; the device keeps its blend mode until SetBlendMode is called.
    blendType = 0;
    lightingMode = 0;
    SendInt(kUniformIsLighting, 0);
}

void RenderContext::SetViewportSize(int explicitSize, int w, int h) {
    // Zero replaces the w and h passed in. Either way only the record changes here; no GL viewport
    // is set.
    if (explicitSize == 0) {
        w = screenType == 1 ? 320 : 400;
        h = 240;
    }
    width = w;
    height = h;
    fullRect = {0.0f, 0.0f, float(w), float(h)};
    clipRect = fullRect;
}

void RenderContext::UploadCameraMatrices() {
    const RenderCamera* camera = CGraphic::GetInstance().GetWindowCamera();
    if (!camera)
        return;
    SendMatrix(kUniformMtxPrj, camera->projection);
    SendMatrix(kUniformMtxView, camera->view);
}

void RenderContext::BindTexture(TextureImage* texture) {
    currentTexture = texture;
    if (!texture) {
        glapi::ActiveTexture(GL_TEXTURE0);
        glapi::BindTexture(GL_TEXTURE_2D, 0);
        // Both paths through this method end with unit 1 active, so code that binds to unit 0
        // afterwards must select it again.
        glapi::ActiveTexture(GL_TEXTURE1);
        glapi::BindTexture(GL_TEXTURE_2D, 0);
        SendNormalMapFlag(false);
        return;
    }
    STextureBase& colour = texture->texture.colour;
    STextureBase& second = texture->texture.second;
    // The uploads come before the glName tests below, so a name obtained during the upload already
    // counts.
    colour.Upload();
    second.Upload();
    glapi::ActiveTexture(GL_TEXTURE0);
    if (colour.glName != -1) {
        BindSub(colour);
    } else {
        // An empty texture binds nothing rather than leaving the last texture in place.
        glapi::BindTexture(GL_TEXTURE_2D, 0);
    }
    SendInt(kUniformSampler, 0);
    glapi::ActiveTexture(GL_TEXTURE1);
    if (second.glName != -1) {
        // With colour name 7 and second name -1, both units hold texture 7 and the flag sent is 0,
        // so sampler2 has something to read yet is not taken for a normal map.
        BindSub(second);
    } else if (colour.glName != -1) {
        BindSub(colour);
    } else {
        glapi::BindTexture(GL_TEXTURE_2D, 0);
    }
    SendInt(kUniformSampler2, 1);
    SendNormalMapFlag(second.glName != -1);
}

// The comparisons below are made with what the current program was last sent, not with the
// context's own record: GL keeps uniform values per program, and a value sent while another
// program was current never reached this one.
void RenderContext::SetUseTexture(uint8_t on) {
    useTexture = on;
    ShaderProgram* program = Current();
    if (!program)
        return;
    // The comparison guards only the repeat of the lighting flag; usetex itself is sent on every
    // call.
    if (program->Sent().useTexture != on) {
        program->Sent().useTexture = on;
        UploadLightingFlag();
    }
    SendInt(kUniformUsetex, on);
}

void RenderContext::SetContrast(int preset, float x, float y, float z) {
    contrastPreset = preset;
    contrast[0] = x;
    contrast[1] = y;
    contrast[2] = z;
    ShaderProgram* program = Current();
    if (!program)
        return;
    SentUniforms& sent = program->Sent();
    // contrastSent forces the first send even when the values equal the record's defaults. Build
    // leaves gContrast at (0, 0, 0, 0), while preset 0 with three zeros must give (0, 0, 0, 1).
    if (sent.contrastSent && preset == sent.contrastPreset && x == sent.contrast[0] &&
        y == sent.contrast[1] && z == sent.contrast[2]) {
        return;
    }
    sent.contrastSent = true;
    sent.contrastPreset = preset;
    sent.contrast[0] = x;
    sent.contrast[1] = y;
    sent.contrast[2] = z;
    const float w = preset == 1 ? 2.0f : preset == 2 ? 4.0f : 1.0f;
    const int at = Location(kUniformGContrast);
    if (at != -1)
        glapi::Uniform4f(at, x, y, z, w);
    UploadLightingFlag();
}

void RenderContext::UploadModelMatrix() {
    SendMatrix(kUniformMtxMdl, model);
}

void RenderContext::PushMatrix() {
    // Nesting must stay within 16 levels: an ignored push stores no entry, so its matching pop
    // would take the enclosing level's matrix.
    if (stackDepth >= kStackDepth)
        return;
    stack[stackDepth].CopyFrom(model);
    ++stackDepth;
}

void RenderContext::PopMatrix() {
    if (stackDepth <= 0)
        return;
    --stackDepth;
    model.CopyFrom(stack[stackDepth]);
}

void RenderContext::Translate(const Vector3& v) {
    Matrix44 t;
    t.SetIdentity();
    // Matrices go to GL untransposed, column by column, so elements 12 to 14 hold the translation.
    t.m[12] = v.x;
    t.m[13] = v.y;
    t.m[14] = v.z;
    model.Multiply(t);
}

void RenderContext::Scale(const Vector3& v) {
    Matrix44 s;
    s.Clear();
    s.m[0] = v.x;
    s.m[5] = v.y;
    s.m[10] = v.z;
    s.m[15] = 1.0f;
    model.Multiply(s);
}

void RenderContext::SetColor(float r, float g, float b, float a) {
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
    const int at = Location(kUniformGColor);
    if (at != -1)
        glapi::Uniform4f(at, r, g, b, a);
}

void RenderContext::SetBlendMode(int effectType) {
    // The record takes the type even when the default case returns early, so blendType can differ
    // from the mode the device is using.
    blendType = effectType;
    int mode;
    switch (effectType) {
        case 0:
        case 6:
            mode = 1;
            break;
        case 1:
            mode = 2;
            break;
        case 2:
            mode = 4;
            break;
        case 3:
            mode = 3;
            break;
        case 4:
            mode = 5;
            break;
        case 7:
            mode = 8;
            break;
        default:
            return;
    }
    CGraphic::GetInstance().SetBlendMode(mode, false);
}

void RenderContext::UploadLightingFlag() {
    // Any nonzero mode is sent as 1. SetLightingMode only stores its value, so this has to run
    // before the program sees the change.
    SendInt(kUniformIsLighting, lightingMode != 0);
}

void SetUVMatrix(const Matrix44& matrix) {
    SendMatrix(kUniformMtxUV, matrix);
}

void SetAlphaTest(uint8_t value) {
    const int at = Location(kUniformAlphaTest);
    if (at != -1)
        glapi::Uniform1f(at, float(value) / 255.0f);
}

void ClearBuffers(uint32_t mask) {
    GLbitfield bits = 0;
    if (mask & 1)
        bits |= GL_COLOR_BUFFER_BIT;
    if (mask & 2)
        bits |= GL_DEPTH_BUFFER_BIT;
    if (mask & 4)
        bits |= GL_STENCIL_BUFFER_BIT;
    if (bits == 0)
        return;
    CGraphic& device = CGraphic::GetInstance();
    // A copy, so the values to restore survive the SetDepthState call below. Depth writes must be
    // on for the clear, because glClear leaves the depth buffer alone while the depth mask is off.
    const RenderStateCache saved = GetRenderStateCache();
    device.SetDepthState(GL_ALWAYS, true, true);
    glapi::Clear(bits);
    device.SetDepthState(saved.depthFunc, saved.depthTest, saved.depthWrite);
}

void SetScreenOrtho(float width, Matrix44* projection, Matrix44* view) {
    MatrixLookAt(view, {0.0f, 0.0f, 32.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    projection->Clear();
    float* m = projection->m;
    // Puts the origin at the top left with y growing downwards. At width 400 the point (100, 60)
    // gives x = 100 * 0.005 - 1 = -0.5 and y = -60 / 120 + 1 = 0.5. View-space z from -100 to 100
    // fits the clip range.
    m[0] = 2.0f / width;
    m[5] = -2.0f / 240.0f;
    m[10] = -0.01f;
    m[12] = -1.0f;
    m[13] = 1.0f;
    m[14] = -0.0f;
    m[15] = 1.0f;
}
