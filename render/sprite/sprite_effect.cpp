/*
 * Turns the emitter nodes of an effect file into a sorted list of settings once, then rebuilds the
 * particle list from those settings at each Update. Each emitter counts back from its latest
 * emission, works out which particles are alive, and appends one finished state for each.
 * Position, turn, colour and size come from closed formulas in the particle's age, so there is no
 * step-by-step simulation to keep in order. Draw passes on the states left by the latest Update,
 * so Update must run first whenever time, matrix or opacity changes.
 */
#include "render/sprite/sprite_effect.h"

#include <algorithm>
#include <cmath>

#include "render/sprite/cell_cache.h"
#include "render/sprite/sprite_bridge.h"
#include "render/sprite/sprite_geometry.h"

namespace ss {

namespace {

constexpr float kPi = 3.14159265358979f;

// A counter-based random value in [0, 1): the same seed, particle and slot always give the
// same number, whatever was drawn before.
float Random(uint32_t seed, uint32_t particle, uint32_t slot) {
    // Seed and particle fill separate halves of the 64-bit word, so two different pairs cannot
    // start from the same input for a given slot.
    uint64_t z =
        (uint64_t(seed) << 32 | particle) * 0x9E3779B97F4A7C15ull + slot * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216 and 1 is not
    // reached. The lifespan formula in Emit relies on that to stay within its maximum.
    return float(uint32_t(z >> 40)) * (1.0f / 16777216.0f);
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Whole frames from a file value, kept in a range where the arithmetic below cannot
// overflow.
int Frames(int32_t v, int lo) {
    // The sum of a delay, a lifetime and a lifespan is at most 3 x 1048576 = 3145728, which an int
    // holds easily and a float holds exactly. Callers pass lo = 1 for values that are later used
    // as divisors.
    return std::clamp(v, lo, 1 << 20);
}

float Channel(uint32_t argb, int shift) {
    return float((argb >> shift) & 0xFF) / 255.0f;
}

// Slots of the per-particle random values.
enum Slot : uint32_t {
    // The order of the slots is part of the look of an effect: inserting one in the middle shifts
    // those after it and gives existing effects different random values.
    kSlotLife,
    kSlotSpeed,
    kSlotEndSpeed,
    kSlotAngle,
    kSlotOffsetX,
    kSlotOffsetY,
    kSlotRotation,
    kSlotRotationAdd,
    kSlotTangential,
    kSlotColour,  // four slots, one per channel
    kSlotEndColour = kSlotColour + 4,
    kSlotSizeX = kSlotEndColour + 4,
    kSlotSizeY,
    kSlotScale,
    kSlotEndSizeX,
    kSlotEndSizeY,
    kSlotEndScale,
};

// Each channel gets its own random value from slot + c, so the result can be any colour in the box
// between lo and hi, not just one on the straight line between them. With lo 0xFF000000 and hi
// 0xFFFF0000 only red varies.
uint32_t MixColour(uint32_t seed, uint32_t k, uint32_t slot, uint32_t lo, uint32_t hi) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const int shift = 8 * c;
        const float v = Lerp(Channel(lo, shift), Channel(hi, shift), Random(seed, k, slot + c));
        out |= uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)) << shift;
    }
    return out;
}

}  // namespace

// What the effect needs from project and file is copied into the emitters, so both are only read
// here. cells is kept as a plain pointer and not owned, so it must outlive the renderer.
EffectRenderer::EffectRenderer(const Project& project, const EffectFile& file, CellCache* cells,
                               uint32_t seed)
    : cells_(cells) {
    fps_ = file.fps > 0 ? file.fps : 30;
    layoutScaleX_ = float(file.layoutScaleX) / 100.0f;
    layoutScaleY_ = float(file.layoutScaleY) / 100.0f;
    const uint32_t baseSeed = file.isLockRandSeed ? uint32_t(file.lockRandSeed + 1) * 7573u : seed;
    for (size_t n = 0; n < file.nodes.size(); ++n) {
        const EffectNode& node = file.nodes[n];
        if (node.type != kNodeEmitter)
            continue;
        Emitter e;
        e.node = int(n);
        e.cellIndex = node.cellIndex;
        e.additive = node.blendType == 1;
        // An emitter without a cell of its own shows its first particle node's.
        for (size_t c = n + 1; c < file.nodes.size() && e.cellIndex < 0; ++c) {
            // A particle child with a negative cell does not end the search; the next particle
            // child of the same emitter is tried. The blend mode is taken along with the cell,
            // because it belongs to the same node.
            if (file.nodes[c].parentIndex == int(n) && file.nodes[c].type == kNodeParticle) {
                e.cellIndex = file.nodes[c].cellIndex;
                e.additive = file.nodes[c].blendType == 1;
            }
        }
        // An index past the project's cells becomes -1, the same value as having no cell, so Emit
        // has no index beyond the table to look up.
        if (e.cellIndex >= int(project.cells.size()))
            e.cellIndex = -1;
        // The node index goes into the seed so that emitters of one effect do not repeat each
        // other's values. This must come before the behaviours are read, as a seed behaviour
        // replaces it.
        e.seed = baseSeed + uint32_t(n) * 0x3C6EF372u;
        // A behaviour that is absent leaves the defaults of Emitter in place. If a type occurs
        // twice, the later one overwrites the earlier.
        for (const Behaviour& b : node.behaviours) {
            switch (b.type) {
                case kBehaviourBasic:
                    e.priority = b.Int(0);
                    e.maxParticles = std::clamp(b.Int(1), 0, kMaxParticlesPerEmitter);
                    e.perEmission = std::clamp(b.Int(2), 0, kMaxParticlesPerEmitter);
                    // At least 1, because Emit divides by the interval.
                    e.interval = Frames(b.Int(3), 1);
                    e.lifetime = Frames(b.Int(4), 0);
                    e.speedMin = b.Float(5);
                    e.speedMax = b.Float(6);
                    e.lifespanMin = Frames(b.Int(7), 1);
                    // A maximum below the minimum is raised to it: 30 and 10 give a fixed life of
                    // 30 frames. Emit needs the difference to be zero or more.
                    e.lifespanMax = std::max(e.lifespanMin, Frames(b.Int(8), 1));
                    e.angle = b.Float(9);
                    e.angleVariance = b.Float(10);
                    break;
                case kBehaviourSeed:
                    // Adding the node index keeps two emitters with the same seed value apart:
                    // value 0 gives 7575 in node 2 and 7576 in node 3.
                    e.seed = (uint32_t(b.Int(0)) + 1u) * 7573u + uint32_t(n);
                    break;
                case kBehaviourDelay:
                    e.delay = Frames(b.Int(0), 0);
                    break;
                case kBehaviourGravity:
                    e.gravityX = b.Float(0);
                    e.gravityY = b.Float(1);
                    break;
                case kBehaviourPosition:
                    e.offsetXMin = b.Float(0);
                    e.offsetXMax = b.Float(1);
                    e.offsetYMin = b.Float(2);
                    e.offsetYMax = b.Float(3);
                    break;
                case kBehaviourRotation:
                    e.rotMin = b.Float(0);
                    e.rotMax = b.Float(1);
                    e.rotAddMin = b.Float(2);
                    e.rotAddMax = b.Float(3);
                    break;
                case kBehaviourTransRotation:
                    e.transRotation = true;
                    e.rotationFactor = b.Float(0);
                    e.rotationEndPercent = b.Float(1);
                    break;
                case kBehaviourTransSpeed:
                    e.transSpeed = true;
                    e.endSpeedMin = b.Float(0);
                    e.endSpeedMax = b.Float(1);
                    break;
                case kBehaviourTangentialAcceleration:
                    e.tangentialMin = b.Float(0);
                    e.tangentialMax = b.Float(1);
                    break;
                case kBehaviourInitColour:
                    e.colourMin = b.Word(0);
                    e.colourMax = b.Word(1);
                    break;
                case kBehaviourTransColour:
                    e.transColour = true;
                    e.endColourMin = b.Word(0);
                    e.endColourMax = b.Word(1);
                    break;
                case kBehaviourAlphaFade:
                    e.alphaFade = true;
                    e.fadeIn = b.Float(0);
                    e.fadeOut = b.Float(1);
                    break;
                case kBehaviourSize:
                    e.sizeXMin = b.Float(0), e.sizeXMax = b.Float(1);
                    e.sizeYMin = b.Float(2), e.sizeYMax = b.Float(3);
                    e.scaleMin = b.Float(4), e.scaleMax = b.Float(5);
                    break;
                case kBehaviourTransSize:
                    e.transSize = true;
                    e.endSizeXMin = b.Float(0), e.endSizeXMax = b.Float(1);
                    e.endSizeYMin = b.Float(2), e.endSizeYMax = b.Float(3);
                    e.endScaleMin = b.Float(4), e.endScaleMax = b.Float(5);
                    break;
                case kBehaviourPointGravity:
                    e.pointGravity = true;
                    e.pointX = b.Float(0);
                    e.pointY = b.Float(1);
                    e.pointPower = b.Float(2);
                    break;
                case kBehaviourTurnToDirection:
                    e.turnToDirection = true;
                    // Older files keep a flag word here; only a real number is an offset.
                    e.directionOffset = std::isfinite(b.Float(0)) && std::fabs(b.Float(0)) < 1e6f
                                            ? b.Float(0)
                                            : 0.0f;
                    break;
                case kBehaviourInfiniteEmit:
                    e.infinite = true;
                    break;
                default:
                    break;
            }
        }
        // The last birth of a finite emitter falls within its lifetime, and that particle lives
        // for lifespanMax frames at most. With the defaults this is 0 + 30 + 30 = 60 frames; the
        // longest emitter decides.
        length_ = std::max(length_, float(e.delay + e.lifetime + e.lifespanMax));
        emitters_.push_back(e);
    }
    // Emitters append in this order and Draw keeps it, so a higher priority lands on top. The
    // stable sort leaves emitters of equal priority in node order.
    std::stable_sort(emitters_.begin(), emitters_.end(),
                     [](const Emitter& a, const Emitter& b) { return a.priority < b.priority; });
}

// The list is cleared before the checks, so a hidden or fully transparent part shows nothing
// rather than its former particles. Rejecting a time that is not finite also protects the
// conversions to integers in Emit.
void EffectRenderer::Update(float time, const Matrix44& world, int opacity, bool shown) {
    particles_.clear();
    if (!shown || opacity <= 0 || !std::isfinite(time) || time < 0)
        return;
    for (const Emitter& emitter : emitters_)
        Emit(emitter, time, world, opacity);
}

void EffectRenderer::Emit(const Emitter& e, float time, const Matrix44& world, int opacity) {
    const float local = time - float(e.delay);
    if (local < 0 || e.perEmission == 0 || e.maxParticles == 0)
        return;
    const CellCache::CellRecord* cell = cells_ ? cells_->GetCell(e.cellIndex) : nullptr;
    if (!cell)
        return;
    // The newest emissions first, back to the oldest that can still be alive, until the
    // emitter's limit is reached.
    const int64_t newest = int64_t(local) / e.interval;
    // A finite emitter emits at multiples of the interval below its lifetime: lifetime 30 and
    // interval 10 give (30 - 1) / 10 = 2, so emissions 0, 1 and 2 at frames 0, 10 and 20.
    const int64_t last =
        e.infinite ? newest : std::min<int64_t>(newest, (int64_t(e.lifetime) - 1) / e.interval);
    // Emissions before this one have outlived even the longest lifespan. At local time 100 with
    // lifespanMax 30 and interval 7 the result is 10, born at frame 70; the age test below removes
    // the borderline case.
    const int64_t oldest = std::max<int64_t>(0, (int64_t(local) - e.lifespanMax) / e.interval);
    int shown = 0;
    const size_t firstOfEmitter = particles_.size();
    // Only living particles count toward the limit. Going from new to old means that a full
    // emitter loses its oldest particles.
    for (int64_t j = last; j >= oldest && shown < e.maxParticles; --j) {
        const float born = float(j * e.interval);
        for (int m = 0; m < e.perEmission && shown < e.maxParticles; ++m) {
            // The number depends on the emission and the place within it, not on the time, so a
            // particle keeps its random values for life. With 3 per emission, emission 2 and m = 1
            // give particle 7.
            const uint32_t k = uint32_t(j * e.perEmission + m);
            // A whole number of frames with both ends included: 20 to 30 gives 20 + floor(random x
            // 11). It is at least 1, so the divisions by life below are defined.
            const float life =
                float(e.lifespanMin) +
                std::floor(Random(e.seed, k, kSlotLife) * float(e.lifespanMax - e.lifespanMin + 1));
            const float age = local - born;
            if (age < 0 || age >= life)
                continue;
            const float u = age / life;

            // Speed along the launch direction; angle 0 points up.
            const float v0 = Lerp(e.speedMin, e.speedMax, Random(e.seed, k, kSlotSpeed));
            // Without a speed change the end speed equals the start speed, and the quadratic term
            // of travelled drops out.
            const float v1 =
                e.transSpeed ? Lerp(e.endSpeedMin, e.endSpeedMax, Random(e.seed, k, kSlotEndSpeed))
                             : v0;
            // The variance is the full width of the spread: angle 0 with variance 45 gives -22.5
            // to 22.5 degrees.
            const float angle =
                (e.angle + (Random(e.seed, k, kSlotAngle) - 0.5f) * e.angleVariance) * kPi / 180.0f;
            const float dx = -std::sin(angle), dy = std::cos(angle);
            // This is the integral of a speed that changes evenly from v0 to v1 over the life.
            // From 5 to 0 in 30 frames, age 10 gives 50 - 500 / 60, about 41.7.
            const float travelled = v0 * age + (v1 - v0) * age * age / (2.0f * life);
            const float tangential =
                Lerp(e.tangentialMin, e.tangentialMax, Random(e.seed, k, kSlotTangential));
            // The distance covered by a constant acceleration at right angles to the launch
            // direction, along (-dy, dx). A particle launched upward drifts left for positive
            // values.
            const float bend = 0.5f * tangential * age * age;
            float px = Lerp(e.offsetXMin, e.offsetXMax, Random(e.seed, k, kSlotOffsetX)) +
                       dx * travelled - dy * bend + 0.5f * e.gravityX * age * age;
            float py = Lerp(e.offsetYMin, e.offsetYMax, Random(e.seed, k, kSlotOffsetY)) +
                       dy * travelled + dx * bend + 0.5f * e.gravityY * age * age;
            // Applied last, because the pull starts from where the other movements have put the
            // particle.
            if (e.pointGravity) {
                const float tx = e.pointX - px, ty = e.pointY - py;
                const float distance = std::max(1.0f, std::hypot(tx, ty));
                // The share of the way to the point already covered. Power 1, age 10 and distance
                // 100 give 100 / 200 = 0.5, halfway. The limit of 1 stops a particle at the point
                // instead of letting it overshoot, and a negative power has no effect.
                const float pull =
                    std::clamp(e.pointPower * age * age / (2.0f * distance), 0.0f, 1.0f);
                px += tx * pull;
                py += ty * pull;
            }

            // Turn: a start angle and a turning speed, which may ease toward a factor of
            // itself over the first part of the life.
            float rotation = Lerp(e.rotMin, e.rotMax, Random(e.seed, k, kSlotRotation));
            const float add = Lerp(e.rotAddMin, e.rotAddMax, Random(e.seed, k, kSlotRotationAdd));
            if (e.transRotation) {
                const float end = life * std::clamp(e.rotationEndPercent, 0.0f, 100.0f) / 100.0f;
                const float easing = std::min(age, end);
                // The turning speed falls or rises evenly from add to add x factor until end, then
                // stays there. With add 2, factor 0 and end 30, age 30 gives eased = 30 - 900 / 60
                // = 15, so 30 degrees, and no further turn. An end of 0 uses the final speed from
                // birth.
                const float eased =
                    end > 0 ? easing - (1.0f - e.rotationFactor) * easing * easing / (2.0f * end)
                            : 0.0f;
                rotation += add * eased + add * e.rotationFactor * (age - easing);
            } else {
                rotation += add * age;
            }
            if (e.turnToDirection) {
                // Velocity is the derivative of the position formulas above, leaving out the pull
                // toward a point.
                const float speed = Lerp(v0, v1, u);
                const float vx = dx * speed - dy * tangential * age + e.gravityX * age;
                const float vy = dy * speed + dx * tangential * age + e.gravityY * age;
                // Replaces the rotation worked out above. Upward movement has an atan2 angle of 90
                // degrees, so subtracting 90 leaves the image unturned in that case.
                rotation = std::atan2(vy, vx) * 180.0f / kPi - 90.0f + e.directionOffset;
            }

            // Colour and fade.
            uint32_t colour = MixColour(e.seed, k, kSlotColour, e.colourMin, e.colourMax);
            // The end colour has random values of its own, and since u stays below 1 it is
            // approached but not fully reached.
            if (e.transColour) {
                const uint32_t end =
                    MixColour(e.seed, k, kSlotEndColour, e.endColourMin, e.endColourMax);
                uint32_t mixed = 0;
                for (int c = 0; c < 4; ++c) {
                    const float v = Lerp(Channel(colour, 8 * c), Channel(end, 8 * c), u);
                    mixed |= uint32_t(std::lround(v * 255.0f)) << (8 * c);
                }
                colour = mixed;
            }
            float alpha = Channel(colour, 24);
            if (e.alphaFade) {
                // With fadeIn 25 and fadeOut 75, u = 0.1 gives 0.1 / 0.25 = 0.4 and u = 0.9 gives
                // 0.1 / 0.25 = 0.4 again. fadeOut is raised to fadeIn if it is smaller, so the two
                // ramps do not overlap. Neither division can be by zero: u < 0 is impossible, and
                // fadeOut 100 skips the second ramp.
                const float in = std::clamp(e.fadeIn, 0.0f, 100.0f) / 100.0f;
                const float out = std::clamp(e.fadeOut, in * 100.0f, 100.0f) / 100.0f;
                if (u < in)
                    alpha *= u / in;
                else if (u > out && out < 1.0f)
                    alpha *= (1.0f - u) / (1.0f - out);
            }

            // Size as a multiple of the cell's size.
            const float scale = Lerp(e.scaleMin, e.scaleMax, Random(e.seed, k, kSlotScale));
            // Width and height have separate random values but share one scale, so scale alone
            // keeps the proportions.
            float sx = Lerp(e.sizeXMin, e.sizeXMax, Random(e.seed, k, kSlotSizeX)) * scale;
            float sy = Lerp(e.sizeYMin, e.sizeYMax, Random(e.seed, k, kSlotSizeY)) * scale;
            // The end size is multiplied by its own end scale before mixing, so it does not depend
            // on the start scale.
            if (e.transSize) {
                const float endScale =
                    Lerp(e.endScaleMin, e.endScaleMax, Random(e.seed, k, kSlotEndScale));
                sx = Lerp(
                    sx,
                    Lerp(e.endSizeXMin, e.endSizeXMax, Random(e.seed, k, kSlotEndSizeX)) * endScale,
                    u);
                sy = Lerp(
                    sy,
                    Lerp(e.endSizeYMin, e.endSizeYMax, Random(e.seed, k, kSlotEndSizeY)) * endScale,
                    u);
            }

            State s;
            // Moving comes before turning in the product, so a particle turns about its own
            // centre. The layout scale stretches the positions but not the image.
            Matrix44 placed = world;
            placed.Multiply(
                LocalMatrix(px * layoutScaleX_, py * layoutScaleY_, 0, 0, 0, rotation, 1, 1));
            PlaceOrigin(placed, &s);
            // The quad is centred on the particle; the cell's pivot plays no part here.
            PlaceQuad(placed, 0, 0, sx * float(cell->width), sy * float(cell->height), cell->width,
                      cell->height, &s);
            // The part's opacity stays separate from the particle's own alpha, which travels in
            // the top byte of the colour.
            s.opacity = opacity;
            const uint32_t a = uint32_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
            // Packed with red lowest, as the part states are.
            s.colour =
                ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16) | a << 24;
            // cells_ cannot be null here, since the lookup at the top has already returned a cell.
            s.textureIndex = cells_->TextureIndexOfCell(e.cellIndex);
            s.cellIndex = e.cellIndex;
            s.cellX = cell->x;
            s.cellY = cell->y;
            s.cellWidth = cell->width;
            s.cellHeight = cell->height;
            s.blendType = e.additive ? kBlendAdd : kBlendMix;
            s.shown = true;
            // A particle whose alpha rounds to 0 is still stored and counted toward the limit;
            // Draw leaves it out.
            s.visible = a > 0 && s.scaleX != 0 && s.scaleY != 0;
            particles_.push_back(s);
            ++shown;
        }
    }
    // Oldest first, so that newer particles are drawn over them.
    std::reverse(particles_.begin() + ptrdiff_t(firstOfEmitter), particles_.end());
}

void EffectRenderer::Draw(RenderContext& context, TlShape& quad, float r, float g, float b,
                          float a) {
    for (const State& s : particles_) {
        if (s.visible)
            DrawSpritePart(context, quad, cells_, s, r, g, b, a);
    }
}

}  // namespace ss
