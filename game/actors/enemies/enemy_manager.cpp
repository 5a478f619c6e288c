/*
 * Owns the enemies in a fixed array of slots along with the quad and texture they draw with.
 * QueueResources must come first, then the batch has to run, then Initialize finishes the quad and
 * sampler. Enemies read the links during their Setup, so later link changes do not reach those
 * already created. Removal takes two stages: an enemy is disabled first and its slot is freed
 * later.
 */
#include "game/actors/enemies/enemy_manager.h"

#include <GLES2/gl2.h>

#include <string>

#include "game/actors/action_object_manager.h"
#include "game/actors/effects/effect_object_manager.h"
#include "game/actors/enemies/enemy_kinds.h"
#include "game/actors/enemies/enemy_target.h"
#include "render/loader_nodes.h"
#include "runtime/memory.h"

EnemyObjectManager::~EnemyObjectManager() {
    // Enemies go before the quad because each keeps a pointer to it.
    DeleteAll();
    quad_.Release();
}

void EnemyObjectManager::QueueResources(std::vector<TlLoaderNode*>& batch, const Links& links) {
    links_ = links;
    CMemory* graphic = GetMemoryPool(MemoryPool::Graphic);
    CMemory* texture = GetMemoryPool(MemoryPool::Texture);
    batch.push_back(new TlShapeLoader(&quad_, graphic));
    // The package is queued ahead of the texture that is taken from it, and the close node after
    // both.
    batch.push_back(new TlTexturePackageLoader(&package_, u"common.ctpk"));
    batch.push_back(new TlTextureLoader(&lightTexture_, &package_, u"light_en.tga", texture));
    batch.push_back(new TlLoaderPacageCloseNode());
    if (links.sprites) {
        int32_t count = 0;
        const EnemyKind* kinds = EnemyKinds(&count);
        for (int32_t i = 0; i < count; ++i) {
            // For the dog this gives "enemy/ene_030.ssbp". The string lives for one turn of the
            // loop only.
            const std::string path = std::string("enemy/") + kinds[i].project + ".ssbp";
            links.sprites->QueueProject(batch, path.c_str(), "enemy/enemy.ctpk");
        }
    }
}

void EnemyObjectManager::Initialize() {
    static constexpr float kCorners[12] = {-0.5f, -0.5f, 0, 0.5f,  -0.5f, 0,
                                           0.5f,  0.5f,  0, -0.5f, 0.5f,  0};
    static constexpr float kUvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    // The quad is one unit wide and centred on the origin, so a scale factor equals the drawn
    // size.
    quad_.SetQuad(kCorners, kUvs);
    SamplerState& sampler = lightTexture_.texture.colour.sampler;
    sampler.minFilter = GL_NEAREST;
    sampler.magFilter = GL_NEAREST;
}

void EnemyObjectManager::ReleaseResources() {
    DeleteAll();
    quad_.Release();
    lightTexture_.Release();
}

EnemyObject* EnemyObjectManager::CreateEnemy(int32_t type, const char* name) {
    const EnemyKind* kind = FindEnemyKind(type);
    if (!kind)
        return nullptr;
    for (std::unique_ptr<EnemyObject>& slot : slots_) {
        if (slot)
            continue;
        slot = kind->create();
        // Setup clears the hook names, so hooks can only be set once the enemy has been created.
        slot->Setup(*this);
        slot->SetName(name);
        slot->SetType(type);
        return slot.get();
    }
    return nullptr;
}

EnemyObject* EnemyObjectManager::AddEnemy(int32_t type, const char* name, const Vector3& point,
                                          ActionObjectManager& objects) {
    EnemyObject* enemy = CreateEnemy(type, name);
    if (!enemy)
        return nullptr;
    enemy->Warp(point);
    enemy->SetHome(point);
    if (!objects.Add(enemy)) {
        // Setup enabled the enemy, and DeleteRemoved skips enabled ones, so without this the
        // refused enemy would keep its slot.
        enemy->SetEnable(false);
        return nullptr;
    }
    return enemy;
}

// Disabled enemies waiting for deletion are passed over, so a new enemy may reuse their name at
// once.
EnemyObject* EnemyObjectManager::FindEnemy(const char* name) {
    for (std::unique_ptr<EnemyObject>& slot : slots_) {
        if (slot && slot->IsEnable() && slot->NameIs(name))
            return slot.get();
    }
    return nullptr;
}

void EnemyObjectManager::DisableByName(const char* name) {
    if (EnemyObject* enemy = FindEnemy(name))
        enemy->SetEnable(false);
}

void EnemyObjectManager::DeleteRemoved() {
    for (std::unique_ptr<EnemyObject>& slot : slots_) {
        // An enemy still listed by an object manager is freed once it has been dropped.
        if (slot && !slot->IsEnable() && slot->GetManager() == nullptr)
            Delete(slot);
    }
}

// Does not ask whether an object manager still lists the enemy, so no list may use these pointers
// afterwards.
void EnemyObjectManager::DeleteAll() {
    for (std::unique_ptr<EnemyObject>& slot : slots_) {
        if (slot)
            Delete(slot);
    }
}

void EnemyObjectManager::Delete(std::unique_ptr<EnemyObject>& slot) {
    // A script may end an enemy in the middle of a seizure; the player must not keep
    // holding on to it.
    if (links_.player)
        links_.player->ForgetHolder(slot.get());
    // Called while the object is still whole, so a kind's own override runs.
    slot->ReleaseResources();
    slot.reset();
}

// Includes disabled enemies that still occupy a slot.
int32_t EnemyObjectManager::Count() const {
    int32_t count = 0;
    for (const std::unique_ptr<EnemyObject>& slot : slots_)
        count += slot ? 1 : 0;
    return count;
}

float EnemyObjectManager::Random() {
    return UniformRandom(Generator());
}
