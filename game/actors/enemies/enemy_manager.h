#pragma once

// The enemies of the current room, at most eight, in slots the manager owns: created by type
// and name for the script's AddEnemy, found by name for the other commands (the first enabled
// one in slot order), and deleted once they are disabled and the object manager has let go of
// them. It also keeps what every enemy shares: the unit quad, the giant's eye-light texture,
// the links to the player, the field, the script and the effects, and the sprite projects.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/actors/enemies/enemy.h"
#include "render/shape.h"
#include "render/texture.h"
#include "render/texture_package.h"
#include "runtime/random.h"

class ActionObjectManager;
class ActorSpriteSource;
class TlLoaderNode;

class EnemyObjectManager {
public:
    static constexpr int32_t kSlotCount = 8;

    struct Links {
        SharedState* sharedState = nullptr;
        ActionField* field = nullptr;
        ScriptHooks* hooks = nullptr;
        EnemyTarget* player = nullptr;
        EffectObjectManager* effects = nullptr;
        // Where the enemies' sprite players come from; null: the enemies draw nothing.
        ActorSpriteSource* sprites = nullptr;
        // The generator the enemies draw from; null for the game's.
        CRandBase* random = nullptr;
    };

    EnemyObjectManager() = default;
    ~EnemyObjectManager();
    EnemyObjectManager(const EnemyObjectManager&) = delete;
    EnemyObjectManager& operator=(const EnemyObjectManager&) = delete;

    // Keeps the links and appends the shared resources to the screen's batch: the quad, the
    // eye-light texture from "common.ctpk" and the five enemy sprite projects.
    void QueueResources(std::vector<TlLoaderNode*>& batch, const Links& links);
    void SetLinks(const Links& links) { links_ = links; }
    const Links& GetLinks() const { return links_; }
    // Once the batch has run: the quad's corners and the light texture's nearest filtering.
    void Initialize();
    // DeleteAll, then the quad and the textures.
    void ReleaseResources();

    // A new enemy of type 0 to 4 in the first free slot, set up and named; null for another
    // type or when every slot is taken.
    EnemyObject* CreateEnemy(int32_t type, const char* name);
    // The script's AddEnemy: created, placed at the point (its home too) and handed to the
    // object manager. An enemy the object manager refuses is disabled at once, so the next
    // DeleteRemoved frees its slot.
    EnemyObject* AddEnemy(int32_t type, const char* name, const Vector3& point,
                          ActionObjectManager& objects);
    // The first enabled enemy of that name in slot order.
    EnemyObject* FindEnemy(const char* name);
    void DisableByName(const char* name);
    // Frees every enemy that is disabled and no longer listed by an object manager (the
    // screen's step of every frame).
    void DeleteRemoved();
    // Every enemy released and deleted.
    void DeleteAll();

    EnemyObject* Slot(int32_t index) {
        return index >= 0 && index < kSlotCount ? slots_[size_t(index)].get() : nullptr;
    }
    int32_t Count() const;

    TlShape& QuadShape() { return quad_; }
    TextureImage& LightTexture() { return lightTexture_; }
    CRandBase& Generator() { return links_.random ? *links_.random : GetRandom(); }
    float Random();
    uint32_t RandomBits() { return Generator().GenRand(); }

private:
    void Delete(std::unique_ptr<EnemyObject>& slot);

    TlPlane quad_;
    TextureImage lightTexture_;
    TexturePackage package_;
    Links links_;
    std::array<std::unique_ptr<EnemyObject>, kSlotCount> slots_;
};
