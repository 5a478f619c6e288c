#pragma once

// The in-game screen's fixed pool of 64 effects: hands out free ones, spawns whole effects
// by type (smoke, splashes, debris, sparks; types 0 to 10) and keeps the links the effects
// need. Spawning never allocates; a full pool or a full object manager simply makes fewer
// particles, and a particle the object manager refuses is switched off at once so that its
// pool entry is free again.

#include <array>
#include <cstdint>

#include "game/actors/effects/effect_object.h"
#include "runtime/random.h"

class ActionField;
class ActionObjectManager;
class CameraManager;
class CommonUi;
class EnemyObjectManager;

// A uniform number in [0, 1) from the top 24 bits of one draw.
inline float UniformRandom(CRandBase& random) {
    return float(random.GenRand() >> 8) * (1.0f / 16777216.0f);
}

class EffectObjectManager {
public:
    static constexpr int32_t kPoolSize = 64;
    static constexpr int32_t kTypeCount = 11;

    struct Links {
        CommonUi* ui = nullptr;
        ActionField* field = nullptr;
        ActionObjectManager* objects = nullptr;
        EnemyObjectManager* enemies = nullptr;
        CameraManager* camera = nullptr;
        // The generator effects draw from; null for the game's.
        CRandBase* random = nullptr;
    };

    EffectObjectManager();
    ~EffectObjectManager() = default;
    EffectObjectManager(const EffectObjectManager&) = delete;
    EffectObjectManager& operator=(const EffectObjectManager&) = delete;

    // The in-game screen's Load.
    void SetLinks(const Links& links) { links_ = links; }
    const Links& GetLinks() const { return links_; }

    // The first effect that is neither alive nor still listed by the object manager, reset;
    // null when none is free.
    EffectObject* Allocate();
    // Hands an effect to the object manager; one it refuses is switched off at once. True
    // when it was listed.
    bool Add(EffectObject* effect);
    // The particles of the type at the point (see the source); other types make nothing.
    void Spawn(int32_t type, const Vector3& point);

    float Random() { return UniformRandom(Generator()); }
    uint32_t RandomBits() { return Generator().GenRand(); }
    CRandBase& Generator() { return links_.random ? *links_.random : GetRandom(); }

    EffectObject& At(int32_t index) { return effects_[size_t(index)]; }
    int32_t LiveCount() const;

private:
    Links links_;
    std::array<EffectObject, kPoolSize> effects_;
};
