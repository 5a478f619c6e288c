#pragma once

// The enemy manager as the in-game screen's enemy link: the manager's eight slots, each seen
// through a link of its own, its resources in the screen's batch, and its frame step (the
// enemies that were disabled and dropped by the object manager are freed).

#include <array>

#include "game/actors/enemies/enemy_manager.h"
#include "game/ingame/ingame_links.h"

class EnemyManagerPart : public EnemyManagerLink {
public:
    EnemyManagerPart();

    EnemyObjectManager& Manager() { return manager_; }
    // Kept for the screen's Load, which queues the shared resources with them.
    void SetLinks(const EnemyObjectManager::Links& links) { links_ = links; }

    // ScreenPartLink.
    void AppendResources(std::vector<TlLoaderNode*>& batch) override;
    void OnResourcesLoaded() override { manager_.Initialize(); }
    void ReleaseResources() override { manager_.ReleaseResources(); }

    // EnemyManagerLink.
    EnemyLink* Find(const char* name) override;
    EnemyLink* CreateEnemy(int32_t type, const char* name) override;
    void DeleteEnemy(const char* name) override { manager_.DisableByName(name); }
    void DeleteAll() override { manager_.DeleteAll(); }
    void FrameStep() override { manager_.DeleteRemoved(); }

private:
    // One slot's enemy behind the screen's enemy link; points at whatever the slot holds
    // when it was last handed out.
    class SlotLink : public EnemyLink {
    public:
        EnemyObject* enemy = nullptr;

        ActionObjectBase& Object() override { return *enemy; }
        AnimationAssistant& Animation() override { return *enemy; }
        void Warp(const Vector3& point) override { enemy->Warp(point); }
        void PlaceHome(const Vector3& point) override {
            enemy->Warp(point);
            enemy->SetHome(point);
        }
        void StartMove(float speed, const Vector3& target) override {
            enemy->StartMove(speed, target);
        }
        void StartRotate(const Vector3& delta, int32_t steps) override {
            enemy->StartRotate(delta, steps);
        }
        void StartColor(const float colour[4], int32_t steps) override {
            enemy->StartColor(colour, steps);
        }
        void SetState(int32_t state) override { enemy->SetState(state); }
        void SetShadowScale(float scale) override { enemy->SetShadowSize(scale); }
        void SetHookName(int32_t index, const char* function) override {
            enemy->SetHookName(index, function);
        }
    };

    EnemyLink* LinkOf(EnemyObject* enemy);

    EnemyObjectManager manager_;
    EnemyObjectManager::Links links_;
    std::array<SlotLink, EnemyObjectManager::kSlotCount> slots_;
};
