#pragma once

// A room for the enemy tests: one long floor along x at height 0, the object manager, the
// effect pool and the enemy manager wired to a scripted player, recording hooks, a listening
// camera and sprites (scripted ones of 10 frames an animation unless a test sets its own, or
// another source), with a generator of a fixed seed. Step runs frames as the in-game screen
// does: the object update, then the enemy manager's frame step.

#include <cmath>
#include <string>

#include "game/actors/action_object_manager.h"
#include "game/actors/effects/effect_object_manager.h"
#include "game/actors/enemies/enemy_manager.h"
#include "game/field/action_field.h"
#include "game/field/draw_list.h"
#include "tests/game/support/actor_fakes.h"
#include "tests/render/render_env.h"

namespace actortest {

struct EnemyWorld {
    // spriteSource: where the enemies' players come from (null: the scripted sprites).
    explicit EnemyWorld(uint32_t seed = 11, ActorSpriteSource* spriteSource = nullptr) {
        rendertest::EnsurePools();
        CollisionRecord floor;
        floor.a = {-1000, 0, 0};
        floor.b = {1000, 0, 0};
        field.Collision().SetRecords({floor});
        objects.InitPools();
        drawList.InitPool();
        random.Seed(seed);
        EnemyObjectManager::Links links;
        links.field = &field;
        links.hooks = &hooks;
        links.player = &player;
        links.effects = &effects;
        links.sprites = spriteSource ? spriteSource : &sprites;
        links.random = &random;
        enemies.SetLinks(links);
        EffectObjectManager::Links effectLinks;
        effectLinks.field = &field;
        effectLinks.objects = &objects;
        effectLinks.enemies = &enemies;
        effectLinks.camera = &camera;
        effectLinks.random = &random;
        effects.SetLinks(effectLinks);
    }
    ~EnemyWorld() {
        objects.Release();
        enemies.DeleteAll();
    }

    template <typename T = EnemyObject>
    T* Add(int32_t type, const char* name, const Vector3& at) {
        return static_cast<T*>(enemies.AddEnemy(type, name, at, objects));
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            objects.Update(drawList, camera);
            drawList.Clear();
            enemies.DeleteRemoved();
        }
    }

    // Steps until the condition holds (at most limit frames); the frames it took, or -1.
    template <typename Condition>
    int StepUntil(Condition condition, int limit = 1000) {
        for (int i = 1; i <= limit; ++i) {
            Step();
            if (condition())
                return i;
        }
        return -1;
    }

    // The scripted sprite of an enemy.
    static ScriptedSprite* SpriteOf(EnemyObject* enemy) {
        return static_cast<ScriptedSprite*>(enemy->Sprite());
    }

    CRandBase random;
    ActionField field;
    ActionObjectManager objects;
    DrawList drawList;
    ListeningCamera camera;
    ScriptedPlayer player;
    ScriptedSpriteSource sprites;
    RecordingHooks hooks;
    EffectObjectManager effects;
    EnemyObjectManager enemies;
};

}  // namespace actortest
