/*
 * Applies full-screen effects to the finished scene texture. BeginCapture copies the bright parts
 * of the scene into a chain of ever smaller targets, then Draw puts the scene on screen and lays
 * darkening, glow, noise and tint over it in that order. MakePlan decides which passes run and
 * with what values, without touching GL. chainBuilt_ links the two halves of a frame: BeginCapture
 * sets it and Draw uses it up, so the glow needs a capture before each Draw.
 */
#include "render/post_effect.h"

#include <cmath>
#include <cstring>

#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/loader_nodes.h"
#include "render/render_context.h"
#include "render/shader_program.h"
#include "render/shape.h"
#include "runtime/loader_queue.h"
#include "runtime/random.h"

namespace {

// The framebuffer calls of the glow chain, counted like every other GL call.
void FramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture) {
    ++glapi::g_callCount;
    glFramebufferTexture2D(target, attachment, textarget, texture, 0);
}
void GenRenderbuffer(GLuint* name) {
    ++glapi::g_callCount;
    glGenRenderbuffers(1, name);
}
void BindRenderbuffer(GLuint name) {
    ++glapi::g_callCount;
    glBindRenderbuffer(GL_RENDERBUFFER, name);
}
void RenderbufferStorage(GLsizei w, GLsizei h) {
    ++glapi::g_callCount;
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
}
void FramebufferRenderbuffer(GLuint name) {
    ++glapi::g_callCount;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, name);
}
void DeleteRenderbuffer(GLuint name) {
    ++glapi::g_callCount;
    glDeleteRenderbuffers(1, &name);
}

float Byte(uint8_t b) {
    return float(b) / 255.0f;
}

// The caller makes sure that four bytes are there from at on. Infinity and NaN give false, though
// out has been written by then.
bool F32(std::span<const uint8_t> r, size_t at, float* out) {
    const uint32_t bits = uint32_t(r[at]) | uint32_t(r[at + 1]) << 8 | uint32_t(r[at + 2]) << 16 |
                          uint32_t(r[at + 3]) << 24;
    std::memcpy(out, &bits, sizeof *out);
    return std::isfinite(*out);
}

// The matrix goes to the current program, so the shader must be chosen before this call. Without a
// program, or when it lacks the uniform, nothing is sent.
void SendMatrix(int uniform, const Matrix44& m) {
    const ShaderProgram* program = CGraphic::GetInstance().GetCurrentProgram();
    const int at = program ? program->GetUniformLocation(uniform) : -1;
    if (at != -1)
        glapi::UniformMatrix4fv(at, 1, GL_FALSE, m.m);
}

// v -> 1 - v. A bare scale by -1 would send v to [-1, 0], which only a repeating texture
// maps back into the picture; the scene texture is made clamped at its edges, where that
// would smear its first row over the whole screen.
Matrix44 VerticalFlip() {
    Matrix44 m;
    m.SetIdentity();
    // In column order, element 5 scales y and element 13 shifts it: v = 0.25 becomes -0.25 + 1 =
    // 0.75.
    m.m[5] = -1.0f;
    m.m[13] = 1.0f;
    return m;
}

// The depth state as the caller left it; the passes here draw flat quads over each other
// and must not be refused by a depth test.
class DepthOff {
public:
    // The state is copied before the body changes it; the destructor puts it back when the pass
    // function ends.
    DepthOff() : saved_(GetRenderStateCache()) {
        CGraphic::GetInstance().SetDepthState(GL_ALWAYS, false, false);
    }
    ~DepthOff() {
        CGraphic::GetInstance().SetDepthState(saved_.depthFunc, saved_.depthTest,
                                              saved_.depthWrite);
    }

private:
    RenderStateCache saved_;
};

}  // namespace

PostEffect::PostEffect() = default;

PostEffect::~PostEffect() {
    Release();
}

// Resets the glow values alone; noise and contrast settings keep what they have.
void PostEffect::SetDefaults() {
    glowThreshold_ = 0.8f;
    glowStrength_ = 0.6f;
    glowColour_[0] = glowColour_[1] = glowColour_[2] = 1.0f;
}

void PostEffect::AppendLoaders(std::vector<TlLoaderNode*>* batch) {
    CMemory* main = GetMemoryPool(MemoryPool::Main);
    // The two named textures must lie between the package's open and close nodes. The blank
    // targets read no package, so they can follow the close.
    batch->push_back(new TlTexturePackageLoader(&package_, u"common.ctpk"));
    batch->push_back(new TlTextureLoader(&noise_, &package_, u"noize.tga", main));
    batch->push_back(new TlTextureLoader(&vignette_, &package_, u"vignette.tga", main));
    batch->push_back(new TlLoaderPacageCloseNode());
    for (int i = 0; i < kTargetCount; ++i) {
        // The size halves from one level to the next; BeginCapture derives its viewport with the
        // same shift, so the two must agree.
        const int size = kLargestTarget >> i;
        batch->push_back(new TlTextureCreateLoader(&targets_[i].colour, size, size, main));
    }
    // Draw scales the noise coordinates well past 1, so this texture has to repeat.
    noise_.texture.colour.sampler.wrapS = noise_.texture.colour.sampler.wrapT = GL_REPEAT;
    for (TextureImage* t : {&noise_, &vignette_}) {
        t->texture.colour.sampler.magFilter = GL_LINEAR;
        t->texture.colour.sampler.minFilter = GL_LINEAR;
    }
    for (RenderTarget& target : targets_) {
        target.colour.texture.colour.sampler.magFilter = GL_LINEAR;
        target.colour.texture.colour.sampler.minFilter = GL_LINEAR;
    }
    // This overwrites glow values read earlier, so ReadParams has to come after loading is queued
    // to have effect.
    SetDefaults();
}

void PostEffect::Load(TlLoaderQueue& queue) {
    std::vector<TlLoaderNode*> batch;
    AppendLoaders(&batch);
    queue.PushBatch(batch);
}

void PostEffect::Start() {
    for (RenderTarget& target : targets_) {
        // Clamping keeps the linear filter from mixing the opposite edge into the border pixels of
        // a target.
        for (STextureBase* sub : {&target.colour.texture.colour, &target.colour.texture.second}) {
            sub->sampler.wrapS = GL_CLAMP_TO_EDGE;
            sub->sampler.wrapT = GL_CLAMP_TO_EDGE;
            sub->sampler.magFilter = GL_LINEAR;
            sub->sampler.minFilter = GL_LINEAR;
        }
    }
}

size_t PostEffect::ReadParams(std::span<const uint8_t> r) {
    if (r.size() < kParamsBytes)
        return 0;
    // The floats go to locals first, so a record with a non-finite value is refused before a
    // member changes.
    float threshold, scale, contrast[3];
    if (!F32(r, 0, &threshold) || !F32(r, 8, &scale) || !F32(r, 18, &contrast[0]) ||
        !F32(r, 22, &contrast[1]) || !F32(r, 26, &contrast[2])) {
        return 0;
    }
    glowThreshold_ = threshold;
    // Colours and strengths are bytes mapped to 0 to 1: a strength byte of 153 gives 0.6.
    glowColour_[0] = Byte(r[4]);
    glowColour_[1] = Byte(r[5]);
    glowColour_[2] = Byte(r[6]);
    glowStrength_ = Byte(r[7]);
    noiseScale_ = scale;
    noiseColour_[0] = Byte(r[12]);
    noiseColour_[1] = Byte(r[13]);
    noiseColour_[2] = Byte(r[14]);
    noiseStrength_ = Byte(r[15]);
    // Bytes 16 and 17 are reserved.
    fieldContrast_[0] = contrast[0];
    fieldContrast_[1] = contrast[1];
    fieldContrast_[2] = contrast[2];
    return kParamsBytes;
}

void PostEffect::BeginCapture(RenderContext& context, TextureImage* scene, TlShape& quad,
                              float darkFade) {
    // Cleared before the early return, so a frame without glow strength cannot reuse the chain of
    // an earlier one.
    chainBuilt_ = false;
    if (!(glowStrength_ > 0))
        return;
    UseSimpleShader();
    const DepthOff depth;
    context.SetUseTexture(1);
    context.SetColor(1, 1, 1, 1);
    for (int i = 0; i < kTargetCount; ++i) {
        RenderTarget& target = targets_[i];
        const int size = kLargestTarget >> i;
        // Level 0 reads the scene and a later level reads the one before it, so the levels must be
        // built in rising order. No level samples the texture it is drawing into.
        TextureImage* source = i == 0 ? scene : &targets_[i - 1].colour;
        STextureBase& colour = target.colour.texture.colour;
        // Upload comes before the attachment because glName is read right after it; a name still
        // at -1 attaches 0, that is, no texture. The attachment goes to the framebuffer the caller
        // has bound, as none is bound here.
        colour.Upload();
        FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                             colour.glName == -1 ? 0 : GLuint(colour.glName));
        // The depth renderbuffer has a field of its own: its name is never a texture's.
        if (target.depthRenderbuffer == -1) {
            GLuint name = 0;
            GenRenderbuffer(&name);
            // Made on the first capture and reused until Release. The size of a level does not
            // change, so the storage stays right.
            target.depthRenderbuffer = int(name);
            BindRenderbuffer(name);
            RenderbufferStorage(size, size);
        }
        FramebufferRenderbuffer(GLuint(target.depthRenderbuffer));

        // Viewport and scissor both follow the level's size; a scissor left from another size
        // could cut the picture.
        glapi::Viewport(0, 0, size, size);
        glapi::Scissor(0, 0, size, size);
        ClearBuffers(1 | 2);
        context.SetViewportSize(1, size, size);
        // y runs up the target, as it does in the scene texture, so every level keeps the
        // scene's way up (a top-down projection would mirror every other level, and the
        // glow of the odd levels would land on the far side of the picture).
        Matrix44 projection;
        projection.Clear();
        // Maps 0 to size onto -1 to 1: x = size gives 2 - 1 = 1. With the translation and scale
        // below, a quad from -0.5 to 0.5 covers the target exactly.
        projection.m[0] = 2.0f / float(size);
        projection.m[5] = 2.0f / float(size);
        projection.m[10] = -0.01f;
        projection.m[12] = -1.0f;
        projection.m[13] = -1.0f;
        projection.m[14] = -0.0f;
        projection.m[15] = 1.0f;
        SendMatrix(kUniformMtxPrj, projection);
        SendMatrix(kUniformMtxView, Matrix44::GetIdentity());

        context.PushMatrix();
        context.Translate({float(size / 2), float(size / 2), 0});
        context.Scale({float(size), float(size), 1});
        context.UploadModelMatrix();
        context.BindTexture(source);
        if (i == 0) {
            SetUVMatrix(Matrix44::GetIdentity());
            quad.Draw();
            // Take threshold x strength off the copy (reverse subtraction), so that only
            // what is brighter remains to glow.
            SetUVMatrix(Matrix44::GetIdentity());
            context.SetUseTexture(0);
            context.BindTexture(nullptr);
            context.SetBlendMode(3);
            // With the default 0.8 and 0.6 and no fade, 0.48 comes off: a pixel of 0.9 keeps 0.42
            // and one of 0.4 ends at 0. At a darkFade of 1 u is 0, so the whole picture glows.
            const float u = (1.0f - darkFade) * glowThreshold_;
            context.SetColor(u, u, u, glowStrength_);
            quad.Draw();
            // The later levels set none of these themselves; they rely on texturing, blend mode 0
            // and white being back.
            context.SetUseTexture(1);
            context.SetBlendMode(0);
            context.SetColor(1, 1, 1, 1);
        } else {
            // Half the size of the level before, smoothed by the linear filter.
            quad.Draw();
        }
        context.PopMatrix();
    }
    // Set last, once the levels are drawn. Viewport, scissor and attachments are still those of
    // the smallest target when this returns.
    chainBuilt_ = true;
}

PostEffect::Plan PostEffect::MakePlan(float strength, bool noiseOn, bool glowOn, float darkFade,
                                      float darkening, float tintA, bool chainBuilt) const {
    Plan plan;
    // The noise stands still while the picture is darkening, as Draw then keeps the last offset.
    plan.noiseMoves = darkening == 0;
    if (strength > 0) {
        plan.aberration = true;
        // Strength 0.5 shifts the red copy by 0.01 and the blue one by -0.01, which is 4 units
        // each way on the 400-unit wide picture.
        plan.copyOffset[0] = 0.02f * strength;
        plan.copyOffset[2] = -0.02f * strength;
    }
    if (darkening > 0) {
        plan.darkening = true;
        // Squaring makes the darkening start gently: 0.5 gives an alpha of 0.25.
        plan.darkeningAlpha = darkening * darkening;
    }
    // Without a chain built for this frame the targets hold an older picture (or nothing):
    // adding them would show a stale glow, so the pass is left out.
    if (chainBuilt && ((glowStrength_ > 0 && glowOn) || darkFade != 0)) {
        plan.glow = true;
        // A rising darkFade pulls the glow colour and strength towards 1. With darkFade 0.25 a
        // colour of 0.4 becomes 0.75 x 0.4 + 0.25 = 0.55. Darkening weakens just the strength's
        // own share, not the darkFade part.
        const float k = 1.0f - darkFade;
        plan.glowColour[0] = k * glowColour_[0] + darkFade;
        plan.glowColour[1] = k * glowColour_[1] + darkFade;
        plan.glowColour[2] = k * glowColour_[2] + darkFade;
        plan.glowColour[3] = k * (1.0f - darkening) * glowStrength_ + darkFade;
    }
    if (noiseOn) {
        plan.noise = true;
        plan.noiseColour[0] = noiseColour_[0] * noiseStrength_;
        plan.noiseColour[1] = noiseColour_[1] * noiseStrength_;
        plan.noiseColour[2] = noiseColour_[2] * noiseStrength_;
        plan.noiseColour[3] = noiseStrength_;
    }
    plan.tint = tintA > 0;
    return plan;
}

void PostEffect::Draw(RenderContext& context, TextureImage* scene, TlShape& quad, float strength,
                      bool noiseOn, bool glowOn, float darkFade, float darkening, float tintR,
                      float tintG, float tintB, float tintA) {
    // The plan takes the flag before it is cleared, so a second Draw without a new capture shows
    // no glow.
    const Plan plan = MakePlan(strength, noiseOn, glowOn, darkFade, darkening, tintA, chainBuilt_);
    chainBuilt_ = false;
    UseSimpleShader();
    // The capture left its targets' projection behind.
    context.UploadCameraMatrices();
    const DepthOff depth;

    if (plan.noiseMoves) {
        CRandBase& random = GetRandom();
        // Of a 32-bit number the upper 24 bits remain, which a float holds exactly; the offset is
        // therefore at least 0 and below 1. Keeping all 32 bits could round up to 1.
        noiseOffset_[0] = float(random.GenRand() >> 8) * (1.0f / 16777216.0f);
        noiseOffset_[1] = float(random.GenRand() >> 8) * (1.0f / 16777216.0f);
    }
    const Matrix44 flip = VerticalFlip();
    context.SetUseTexture(1);
    context.BindTexture(scene);
    context.PushMatrix();
    context.Translate({200, 120, 0});
    // The negative height turns the quad over and the flipped v turns the picture back to match
    // it.
    context.Scale({400, -240, 0});
    context.UploadModelMatrix();
    SetUVMatrix(flip);

    if (plan.aberration) {
        // Red, green and blue copies are added up: where they coincide they give the full colour,
        // and the shift leaves coloured fringes at edges.
        context.SetBlendMode(1);
        const float colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        for (int c = 0; c < 3; ++c) {
            context.SetColor(colours[c][0], colours[c][1], colours[c][2], colours[c][3]);
            context.PushMatrix();
            context.Translate({plan.copyOffset[c], 0, 0});
            context.UploadModelMatrix();
            quad.Draw();
            context.PopMatrix();
        }
        context.SetBlendMode(0);
    } else {
        context.SetColor(1, 1, 1, 1);
        quad.Draw();
    }
    SetUVMatrix(Matrix44::GetIdentity());
    context.SetContrast(0, 0, 0, 0);

    if (plan.darkening) {
        context.SetLightingMode(3);
        context.UploadLightingFlag();
        context.BindTexture(scene);
        context.SetContrast(2, 0.04f, 0.01f, 0);
        context.SetColor(1, 1, 1, plan.darkeningAlpha);
        SetUVMatrix(flip);
        // After the colour copies the matrix last sent is the shifted blue one; this sends the
        // centred one again.
        context.UploadModelMatrix();
        quad.Draw();
        // The glow pass sets neither lighting mode, contrast nor texture matrix, so they must be
        // neutral again before it.
        context.SetLightingMode(0);
        context.UploadLightingFlag();
        context.SetContrast(0, 0, 0, 0);
        SetUVMatrix(Matrix44::GetIdentity());
    }

    if (plan.glow) {
        context.UploadModelMatrix();
        context.SetBlendMode(1);
        context.SetColor(plan.glowColour[0], plan.glowColour[1], plan.glowColour[2],
                         plan.glowColour[3]);
        context.PushMatrix();
        // Undoes the negative height. The targets are drawn with the plain texture matrix, so
        // without this the glow would lie upside down over the scene.
        context.Scale({1, -1, 1});
        context.UploadModelMatrix();
        // Each level is stretched over the full picture; the smaller the target, the wider and
        // softer its share of the glow.
        for (RenderTarget& target : targets_) {
            context.BindTexture(&target.colour);
            quad.Draw();
        }
        context.PopMatrix();
        context.UploadModelMatrix();
        context.SetBlendMode(0);
    }

    if (plan.noise) {
        // Type 5 keeps whatever blending is in force.
        context.SetBlendMode(5);
        context.BindTexture(&noise_);
        context.SetColor(plan.noiseColour[0], plan.noiseColour[1], plan.noiseColour[2],
                         plan.noiseColour[3]);
        Matrix44 uv;
        uv.SetIdentity();
        // A noise scale of 1 repeats the texture 24 times across the picture. The offset shifts it
        // by part of one tile, so the pattern changes from frame to frame.
        uv.m[0] = noiseScale_ * 24.0f;
        uv.m[5] = noiseScale_ * 24.0f;
        uv.m[12] += noiseOffset_[0];
        uv.m[13] += noiseOffset_[1];
        SetUVMatrix(uv);
        quad.Draw();
        SetUVMatrix(Matrix44::GetIdentity());
        context.SetBlendMode(0);
    }

    if (plan.tint) {
        context.BindTexture(&vignette_);
        // The tint comes last and so also lies over the glow and the noise.
        SetUVMatrix(Matrix44::GetIdentity());
        context.SetColor(tintR, tintG, tintB, tintA);
        context.UploadModelMatrix();
        quad.Draw();
    }
    context.PopMatrix();
}

void PostEffect::Release() {
    noise_.Release();
    vignette_.Release();
    package_.Close();
    for (RenderTarget& target : targets_) {
        // Resetting the name to -1 lets a later capture make a new renderbuffer and keeps a second
        // Release from deleting it again. The destructor comes through here too, so the GL context
        // must still be current then.
        if (target.depthRenderbuffer != -1) {
            DeleteRenderbuffer(GLuint(target.depthRenderbuffer));
            target.depthRenderbuffer = -1;
        }
        target.colour.Release();
    }
    chainBuilt_ = false;
}
