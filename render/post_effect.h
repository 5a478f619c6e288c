#pragma once

// The full-screen effect of the in-game upper screen. The world is rendered into a scene
// texture; BeginCapture builds a glow chain from it in four square targets (1024, 512, 256,
// 128: each a copy of the one before at half the size, the first with everything below the
// glow threshold taken off), and Draw composites onto the upper screen: the scene (split
// into red, green and blue copies for a colour aberration), a darkening pass, the glow, a
// moving noise overlay and a tinted vignette. Parameters come from each room's field file
// as one 30-byte record. Game thread, except Load's nodes and ReadParams (worker).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "render/render_target.h"
#include "render/texture.h"
#include "render/texture_package.h"

class RenderContext;
class TlLoaderNode;
class TlLoaderQueue;
class TlShape;

class PostEffect {
public:
    static constexpr int kTargetCount = 4;
    static constexpr int kLargestTarget = 1024;
    static constexpr size_t kParamsBytes = 30;

    // The passes Draw makes and the values it sends, worked out from its arguments.
    struct Plan {
        bool aberration = false;          // three tinted copies instead of one white one
        float copyOffset[3] = {0, 0, 0};  // in the quad's unit space: +0.02 x strength, 0, -0.02 x
        bool darkening = false;
        float darkeningAlpha = 0;
        bool glow = false;
        float glowColour[4] = {0, 0, 0, 0};
        bool noise = false;
        bool noiseMoves = false;
        float noiseColour[4] = {0, 0, 0, 0};
        bool tint = false;
    };

    PostEffect();
    virtual ~PostEffect();
    PostEffect(const PostEffect&) = delete;
    PostEffect& operator=(const PostEffect&) = delete;

    // The loader nodes of Load, in order, for a screen's batch: the "common.ctpk" package,
    // "noize.tga" and "vignette.tga" (Main pool), a close node and the four blank targets.
    // Also sets the samplers and the default parameters.
    void AppendLoaders(std::vector<TlLoaderNode*>* batch);
    // The same nodes pushed as one batch.
    void Load(TlLoaderQueue& queue);
    // After loading: the targets clamp at their edges.
    void Start();
    // Reads the field file's record. Returns the bytes read (30), or 0, changing nothing,
    // when fewer are given or a number in it is not finite.
    size_t ReadParams(std::span<const uint8_t> record);

    // Builds the glow chain into the targets through the framebuffer the caller has bound;
    // the caller releases it and restores the screen's viewport afterwards. Nothing when the
    // glow strength is not above 0.
    void BeginCapture(RenderContext& context, TextureImage* scene, TlShape& quad, float darkFade);
    // Composites onto the current (upper) screen.
    void Draw(RenderContext& context, TextureImage* scene, TlShape& quad, float strength,
              bool noiseOn, bool glowOn, float darkFade, float darkening, float tintR, float tintG,
              float tintB, float tintA);
    // What Draw would do with these arguments, given whether the glow chain was built since
    // the last Draw.
    Plan MakePlan(float strength, bool noiseOn, bool glowOn, float darkFade, float darkening,
                  float tintA, bool chainBuilt) const;
    // Frees the textures and the targets' depth renderbuffers (game thread once drawn).
    void Release();

    float GetGlowThreshold() const { return glowThreshold_; }
    float GetGlowStrength() const { return glowStrength_; }
    const float* GetGlowColour() const { return glowColour_; }
    float GetNoiseScale() const { return noiseScale_; }
    const float* GetNoiseColour() const { return noiseColour_; }
    float GetNoiseStrength() const { return noiseStrength_; }
    const float* GetNoiseOffset() const { return noiseOffset_; }
    // The vector the field's models use with contrast preset 2.
    const float* GetFieldContrast() const { return fieldContrast_; }
    const RenderTarget& GetTarget(int i) const { return targets_[i]; }
    TextureImage& GetNoise() { return noise_; }
    TextureImage& GetVignette() { return vignette_; }
    bool ChainBuilt() const { return chainBuilt_; }

private:
    void SetDefaults();

    TextureImage noise_;
    TextureImage vignette_;
    TexturePackage package_;
    RenderTarget targets_[kTargetCount];
    float glowThreshold_ = 0.8f;
    float glowStrength_ = 0.6f;
    float glowColour_[3] = {1, 1, 1};
    float noiseScale_ = 0;
    float noiseColour_[3] = {0, 0, 0};
    float noiseStrength_ = 0;
    float noiseOffset_[2] = {0, 0};
    float fieldContrast_[3] = {0, 0, 0};
    // Set by a BeginCapture that built the chain, used up by the next Draw: the glow is only
    // ever added from targets built for the frame being drawn.
    bool chainBuilt_ = false;
};
