#pragma once

// The particle effects of effect parts. Each emitter node of an effect file becomes an
// emitter whose particles are computed from the effect time alone: particle k is born at a
// fixed time, draws its random values from a hash of the emitter's seed and k, and its
// place, turn, size and colour follow from its age. Nothing is carried from frame to frame,
// so the same time always gives the same particles (replays, scrubbing and a frame written
// by the game all agree), and the number of particles is bounded per emitter.

#include <cstdint>
#include <vector>

#include "render/sprite/sprite_state.h"
#include "render/sprite/ssbp_data.h"
#include "runtime/matrix.h"

class RenderContext;
class TlShape;

namespace ss {

class CellCache;

// The most particles one emitter shows at once, whatever its file asks for.
inline constexpr int kMaxParticlesPerEmitter = 256;

class EffectRenderer {
public:
    // seed is used by emitters whose file does not lock their seed.
    EffectRenderer(const Project& project, const EffectFile& file, CellCache* cells, uint32_t seed);

    // Places the particles for effect time t (frames of the effect), in the space of the
    // effect part's world matrix (y up), with the part's opacity and keyed visibility.
    void Update(float time, const Matrix44& world, int opacity, bool shown);
    // Nothing to show (before the effect starts, or hidden).
    void Clear() { particles_.clear(); }

    // Draws every particle (DrawSpritePart) with the caller's colour.
    void Draw(RenderContext& context, TlShape& quad, float r, float g, float b, float a);

    const std::vector<State>& Particles() const { return particles_; }
    // Frames after which a finite effect has shown everything (its loop length).
    float Length() const { return length_; }
    int EffectFps() const { return fps_; }

    // What one emitter node's behaviours say, with the defaults of an emitter that lacks
    // a behaviour.
    struct Emitter {
        int node = 0;
        int cellIndex = -1;
        bool additive = false;
        int priority = 64;
        int maxParticles = 50;
        int perEmission = 1;
        int interval = 1;
        int lifetime = 30;
        float speedMin = 5, speedMax = 5;
        int lifespanMin = 30, lifespanMax = 30;
        float angle = 0, angleVariance = 45;
        uint32_t seed = 0;
        int delay = 0;
        float gravityX = 0, gravityY = 0;
        float offsetXMin = 0, offsetXMax = 0, offsetYMin = 0, offsetYMax = 0;
        float rotMin = 0, rotMax = 0, rotAddMin = 0, rotAddMax = 0;
        bool transRotation = false;
        float rotationFactor = 1, rotationEndPercent = 75;
        bool transSpeed = false;
        float endSpeedMin = 0, endSpeedMax = 0;
        float tangentialMin = 0, tangentialMax = 0;
        uint32_t colourMin = 0xFFFFFFFFu, colourMax = 0xFFFFFFFFu;
        bool transColour = false;
        uint32_t endColourMin = 0xFFFFFFFFu, endColourMax = 0xFFFFFFFFu;
        bool alphaFade = false;
        float fadeIn = 25, fadeOut = 75;  // percent of life
        float sizeXMin = 1, sizeXMax = 1, sizeYMin = 1, sizeYMax = 1;
        float scaleMin = 1, scaleMax = 1;
        bool transSize = false;
        float endSizeXMin = 1, endSizeXMax = 1, endSizeYMin = 1, endSizeYMax = 1;
        float endScaleMin = 1, endScaleMax = 1;
        bool pointGravity = false;
        float pointX = 0, pointY = 0, pointPower = 0;
        bool turnToDirection = false;
        float directionOffset = 0;
        bool infinite = false;
    };

private:
    void Emit(const Emitter& emitter, float time, const Matrix44& world, int opacity);

    std::vector<Emitter> emitters_;
    std::vector<State> particles_;
    CellCache* cells_;
    float length_ = 0;
    int fps_ = 30;
    float layoutScaleX_ = 1, layoutScaleY_ = 1;
};

}  // namespace ss
