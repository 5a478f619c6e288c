/*
 * Hands out effects from a fixed pool and builds particle bursts from a table. Spawn goes through
 * the rows of the asked type, takes an effect from Allocate for each particle, fills it from the
 * row with fresh random draws and passes it to Add, which lists it with the action-object manager
 * that will update it. An entry is free again only when its life is 0 and that manager has let go
 * of it. Without a linked object manager, Add refuses and switches the effect off at once.
 */
#include "game/actors/effects/effect_object_manager.h"

#include "game/actors/action_object_manager.h"

namespace {

constexpr float kPi = 3.14159265f;

// One value of a particle: base + perStep x i + perRandom x r, with a fresh r for each value
// that uses one.
struct Term {
    // All three default to 0, so a row can leave a value out with N.
    float base = 0.0f;
    float perStep = 0.0f;
    float perRandom = 0.0f;
};

// One row of the spawn table: `count` particles of one look, the counter i running from
// `firstStep` by `step`.
struct ParticleRow {
    // Several rows may share a type and all of them spawn: type 4 has 7 + 6 + 4 = 17 particles.
    int8_t type;
    int8_t count;
    // Starting at -15 with step 5, seven particles get -15, -10, -5, 0, 5, 10 and 15, which
    // spreads them evenly about the point.
    int8_t firstStep;
    int8_t step;
    // The high byte picks the kind and the low byte the picture or piece, so 0x103 is piece 3 of
    // the effect model.
    int16_t look;
    // Counted in updates, as are the two fades.
    int16_t life;
    // Life gets a raw draw modulo this on top (0: none).
    int16_t lifeSpread;
    // 0 starts the particle at full strength.
    int16_t fadeIn;
    int16_t fadeOut;
    float rgb[3];
    // Multiplied by the fade factor when drawn: 0.3 at half fade shows as 0.15.
    float alpha;
    // Added to the spawn point, in the order x, y, z.
    Term offset[3];
    Term velocity[3];
    float gravity;
    // Rotation about z of a random whole turn.
    bool randomTurn;
    // Spin about z in half turns (times pi); on every axis when spinAll.
    Term spin;
    bool spinAll;
    float scale;
    // Added to each axis of the scale per update: a scale of 1 with growth 0.03 is about 1.9 after
    // 30 updates.
    float growth;
    int8_t blend;
    bool alignToVelocity;
    // Bounces at the height of the spawn point.
    bool floorAtPoint;
};

constexpr Term N{};
// The same value for each particle of the row, with no random draw.
constexpr Term C(float base) {
    return {base, 0.0f, 0.0f};
}
// R(-10, 20) with a draw of 0.25 gives -5.
constexpr Term R(float base, float perRandom) {
    return {base, 0.0f, perRandom};
}
// I(-5, 4, 2) puts steps 0, 1 and 2 at -5, -1 and 3, each plus twice a draw.
constexpr Term I(float base, float perStep, float perRandom) {
    return {base, perStep, perRandom};
}

// Smoke 0x100, debris 0x101 and 0x102, splash 0x103 and ring 0x104, flash 0x105, spark
// 0x106, shard 0x107 (pieces 0 to 7 of the effect model).
constexpr ParticleRow kRows[] = {
    // 0: a puff of smoke.
    {0,
     3,
     0,
     1,
     0x100,
     30,
     10,
     10,
     20,
     {1, 1, 1},
     0.3f,
     {I(-5, 4, 2), R(3, 2), R(0, -2)},
     {N, C(0.1f), N},
     -0.01f,
     true,
     R(0, 0.005f),
     false,
     1,
     0.03f,
     0,
     false,
     false},
    // 1: a footstep in water.
    {1,     1,         0,     1,         0x103,           20,    0,    5,
     10,    {1, 1, 1}, 0.5f,  {N, N, N}, {N, C(0.8f), N}, -0.1f, true, R(0, 0.01f),
     false, 1,         0.02f, 0,         false,           false},
    {1,         1,         0, 1,     0x104, 50,    0, 0,     20, {1, 1, 1}, 1,
     {N, N, N}, {N, N, N}, 0, false, N,     false, 1, 0.02f, 0,  false,     false},
    // 2: a fall into water.
    {2,
     4,
     0,
     1,
     0x103,
     20,
     0,
     2,
     10,
     {1, 1, 1},
     0.6f,
     {R(-2, 4), N, C(-1)},
     {R(-0.4f, 0.8f), R(0.8f, 0.4f), N},
     -0.1f,
     true,
     R(0, 0.01f),
     false,
     2,
     0.04f,
     0,
     false,
     false},
    {2,         1,         0, 1,     0x104, 60,    0,    0,     15, {1, 1, 1}, 1,
     {N, N, N}, {N, N, N}, 0, false, N,     false, 1.5f, 0.02f, 0,  false,     false},
    // 3: dust and debris.
    {3,
     7,
     -15,
     5,
     0x100,
     30,
     30,
     10,
     20,
     {1, 1, 1},
     0.2f,
     {I(-1, 1, 2), R(3, 2), R(0, -2)},
     {N, C(-0.1f), N},
     0,
     true,
     R(0, 0.005f),
     false,
     1,
     0.03f,
     0,
     false,
     false},
    {3,
     4,
     0,
     1,
     0x101,
     20,
     0,
     0,
     0,
     {1, 1, 1},
     1,
     {R(-10, 20), N, R(0, -2)},
     {R(-1, 2), R(0.5f, 1), N},
     -0.15f,
     true,
     R(0, 0.01f),
     false,
     1,
     0,
     0,
     false,
     false},
    // 4: a heavier crash.
    {4,
     7,
     -15,
     5,
     0x100,
     90,
     30,
     2,
     30,
     {1, 1, 1},
     0.4f,
     {I(-1, 1, 2), R(3, 2), R(-5, -2)},
     {N, C(-0.1f), N},
     0,
     true,
     R(0, 0.005f),
     false,
     1.5f,
     0.01f,
     0,
     false,
     false},
    {4,
     6,
     0,
     1,
     0x101,
     20,
     0,
     0,
     0,
     {1, 1, 1},
     1,
     {R(-10, 20), N, R(0, -2)},
     {R(-1, 2), R(1.5f, 1), N},
     -0.15f,
     true,
     R(0, 0.01f),
     false,
     1,
     0,
     0,
     false,
     false},
    {4,
     4,
     0,
     1,
     0x102,
     40,
     0,
     0,
     0,
     {1, 1, 1},
     1,
     {R(-10, 20), N, R(0, -2)},
     {R(-0.25f, 0.5f), R(1.5f, 0.5f), N},
     -0.1f,
     false,
     R(-0.02f, 0.04f),
     false,
     1,
     0,
     0,
     false,
     false},
    // 5: smoke drifting to the side.
    {5,
     3,
     0,
     1,
     0x100,
     210,
     30,
     2,
     150,
     {1, 1, 1},
     0.6f,
     {R(-5, 10), R(10, 5), R(-5, -2)},
     {N, C(-0.02f), N},
     0,
     true,
     R(0, 0.005f),
     false,
     3,
     0.01f,
     0,
     false,
     false},
    {5,
     3,
     0,
     1,
     0x100,
     60,
     30,
     2,
     30,
     {1, 1, 1},
     0.6f,
     {R(-5, 10), R(10, 5), R(-5, -2)},
     {I(0.3f, 0.2f, 0.1f), N, N},
     0,
     false,
     R(0, 0.005f),
     false,
     3,
     0.01f,
     0,
     false,
     false},
    {5,
     2,
     0,
     1,
     0x102,
     60,
     0,
     0,
     0,
     {1, 1, 1},
     1,
     {R(-5, 10), R(5, 5), C(-5)},
     {R(1.75f, 0.5f), R(1, 1), N},
     -0.1f,
     false,
     R(-0.02f, 0.04f),
     true,
     1,
     0,
     0,
     false,
     false},
    // 6: a wide collapse.
    {6,
     7,
     -15,
     5,
     0x100,
     90,
     30,
     20,
     60,
     {1, 1, 1},
     0.2f,
     {I(-1, 1, 2), R(3, 2), R(-5, -2)},
     {N, C(-0.1f), N},
     0,
     false,
     R(0, 0.005f),
     false,
     1.5f,
     0.01f,
     0,
     false,
     false},
    {6,
     8,
     0,
     1,
     0x101,
     20,
     0,
     0,
     0,
     {1, 1, 1},
     1,
     {R(-15, 30), N, R(0, -2)},
     {R(-1, 2), R(0.5f, 1), N},
     -0.15f,
     false,
     R(0, 0.01f),
     false,
     1,
     0,
     0,
     false,
     false},
    {6,
     6,
     0,
     1,
     0x102,
     60,
     0,
     0,
     0,
     {1, 1, 1},
     1,
     {R(-15, 30), N, R(0, -2)},
     {R(-0.25f, 0.5f), R(0.2f, 0.5f), N},
     -0.1f,
     false,
     R(-0.02f, 0.04f),
     false,
     1,
     0,
     0,
     false,
     false},
    // 7: a wide burst of debris.
    {7,
     7,
     -15,
     5,
     0x100,
     90,
     30,
     20,
     60,
     {1, 1, 1},
     0.2f,
     {I(-1, 1, 2), R(3, 2), R(-5, -2)},
     {N, C(-0.1f), N},
     0,
     true,
     R(0, 0.005f),
     false,
     1.5f,
     0.01f,
     0,
     false,
     false},
    {7,
     12,
     0,
     1,
     0x101,
     20,
     0,
     0,
     0,
     {1, 1, 1},
     1,
     {R(-15, 30), N, R(0, -2)},
     {R(-1, 2), R(0.8f, 1), N},
     -0.15f,
     true,
     R(0, 0.01f),
     false,
     1,
     0,
     0,
     false,
     false},
    // 8: a flash with sparks that bounce at the spawn height.
    {8,         1,         0, 1,     0x105, 6,     0, 1, 4, {1, 1, 1}, 1,
     {N, N, N}, {N, N, N}, 0, false, N,     false, 1, 0, 1, false,     false},
    {8,
     4,
     0,
     1,
     0x106,
     16,
     16,
     0,
     0,
     {1, 0.9f, 0.5f},
     1,
     {N, N, N},
     {R(-1, 2), R(1, 1), R(-1, 2)},
     -0.2f,
     false,
     N,
     false,
     1,
     0,
     1,
     true,
     true},
    // 9: something bursting from high up.
    {9,
     6,
     0,
     1,
     0x100,
     90,
     30,
     20,
     60,
     {1, 1, 1},
     0.4f,
     {R(-30, 60), R(35, 2), R(-5, -2)},
     {N, C(-0.2f), N},
     0,
     true,
     R(0, 0.005f),
     false,
     1.5f,
     0.01f,
     0,
     false,
     false},
    {9,
     6,
     0,
     1,
     0x107,
     120,
     0,
     0,
     0,
     {1, 1, 1},
     1,
     {R(-30, 60), R(35, 5), R(-5, -2)},
     {N, R(0, 10), N},
     -0.1f,
     true,
     R(0, 0.005f),
     false,
     1,
     0,
     0,
     false,
     false},
    {9,
     6,
     0,
     1,
     0x101,
     120,
     0,
     0,
     0,
     {1, 1, 1},
     1,
     {R(-30, 60), R(35, 5), R(-5, -2)},
     {N, R(0, 10), N},
     -0.1f,
     false,
     R(0, 0.005f),
     false,
     1,
     0,
     0,
     false,
     false},
    // 10: a thicker puff of smoke.
    {10,
     4,
     0,
     1,
     0x100,
     30,
     10,
     10,
     20,
     {1, 1, 1},
     0.8f,
     {I(-5, 4, 2), R(3, 2), R(0, -2)},
     {N, C(0.1f), N},
     -0.01f,
     true,
     R(0, 0.005f),
     false,
     1,
     0.03f,
     0,
     false,
     false},
};

// I(0.3, 0.2, 0.1) at step 2 with a draw of 0.5 gives 0.3 + 0.4 + 0.05 = 0.75. A term without a
// random part takes no draw, so turning a C into an R in the table shifts the draws of everything
// after it.
float Evaluate(const Term& term, float step, EffectObjectManager& manager) {
    float value = term.base + term.perStep * step;
    if (term.perRandom != 0.0f)
        value += term.perRandom * manager.Random();
    return value;
}

}  // namespace

EffectObjectManager::EffectObjectManager() = default;

// Gives the first free entry, reset and already alive, or null when there is none. The caller has
// to pass it to Add or switch it off; an effect that is never listed does not age, and its entry
// would stay taken.
EffectObject* EffectObjectManager::Allocate() {
    for (EffectObject& effect : effects_) {
        // A dead effect the object manager has not dropped yet is still listed there; handing
        // it out again would list it twice.
        if (!effect.IsEnable() && effect.GetManager() == nullptr) {
            effect.Reset(this);
            return &effect;
        }
    }
    return nullptr;
}

bool EffectObjectManager::Add(EffectObject* effect) {
    if (!effect)
        return false;
    if (links_.objects && links_.objects->Add(effect))
        return true;
    // A refused object was never given a manager, so with its life at 0 the entry is free for the
    // next Allocate.
    effect->SetEnable(false);
    return false;
}

// Builds the matching rows in table order; a type with no row spawns nothing. A full pool ends the
// burst early and keeps the particles made so far, so the later rows are the ones lost.
void EffectObjectManager::Spawn(int32_t type, const Vector3& point) {
    for (const ParticleRow& row : kRows) {
        if (row.type != type)
            continue;
        for (int32_t k = 0; k < row.count; ++k) {
            EffectObject* e = Allocate();
            if (!e)
                return;
            // With first step -15 and step 5, k = 6 gives 15, and an x offset of I(-1, 1, 2) then
            // starts from 14.
            const float i = float(row.firstStep + k * row.step);
            // Fields the table has no column for keep their reset values: without collision or an
            // item number, particles pass through walls and hurt no enemy.
            e->look = row.look;
            e->life = row.life;
            // A spread of 10 adds 0 to 9 updates, so the particles of one puff can end at
            // different times. The test also keeps a spread of 0 out of the modulo.
            if (row.lifeSpread > 0)
                e->life += int32_t(RandomBits() % uint32_t(row.lifeSpread));
            // Taken after the spread so that the age starts at 0. Left at the reset value of 300,
            // a life of 30 would look 270 updates old and skip its fade in.
            e->fullLife = e->life;
            e->fadeIn = row.fadeIn;
            e->fadeOut = row.fadeOut;
            e->colour[0] = row.rgb[0];
            e->colour[1] = row.rgb[1];
            e->colour[2] = row.rgb[2];
            e->colour[3] = row.alpha;
            // Each value has its own statement, which fixes the order of the draws; moving one
            // changes the burst that the same random sequence gives.
            e->position.x = point.x + Evaluate(row.offset[0], i, *this);
            e->position.y = point.y + Evaluate(row.offset[1], i, *this);
            e->position.z = point.z + Evaluate(row.offset[2], i, *this);
            e->velocity.x = Evaluate(row.velocity[0], i, *this);
            e->velocity.y = Evaluate(row.velocity[1], i, *this);
            e->velocity.z = Evaluate(row.velocity[2], i, *this);
            e->gravity = row.gravity;
            if (row.randomTurn)
                e->rotation.z = 2.0f * kPi * Random();
            if (row.spinAll) {
                // Each axis makes its own draw, so the three spins can differ. R(-0.02, 0.04) with
                // a draw of 0.75 is 0.01 half turns, about 0.031 radians per update.
                e->spin.x = Evaluate(row.spin, i, *this) * kPi;
                e->spin.y = Evaluate(row.spin, i, *this) * kPi;
            }
            e->spin.z = Evaluate(row.spin, i, *this) * kPi;
            e->scale = {row.scale, row.scale, row.scale};
            e->growth = {row.growth, row.growth, row.growth};
            e->blend = row.blend;
            e->alignToVelocity = row.alignToVelocity;
            // Otherwise the reset value stays, which means no floor. A spark starts exactly at
            // this height, but even with a draw of 0 its first update moves it up by 1 - 0.2 =
            // 0.8, so it rises before it can bounce.
            if (row.floorAtPoint)
                e->floor = point.y;
            // The result can be ignored, because Add switches a refused particle off and the next
            // turn of the loop can take the same entry again.
            Add(e);
        }
    }
}

// Counts by life alone, so it takes in an effect that is allocated but not yet added and leaves
// out a dead one that is still listed. Allocate passes over that last kind, so a count below the
// pool size does not promise a free entry.
int32_t EffectObjectManager::LiveCount() const {
    int32_t live = 0;
    for (const EffectObject& effect : effects_)
        live += effect.IsEnable() ? 1 : 0;
    return live;
}
