#pragma once

// A swarm of sixteen bats drawn around one invisible centre (enemy type 0). The swarm closes
// in on the player while it recovers from an attack and hangs back otherwise; a player that
// comes within 10 horizontally is swarmed and hurt. A thrown item scatters it: the bats
// spread out for 30 updates, then its hook 0 runs and the swarm is gone.

#include <array>

#include "game/actors/enemies/enemy.h"

class EnemyBatObject : public EnemyObject {
public:
    static constexpr int32_t kBatCount = 16;
    static constexpr float kAttackRange = 10.0f;
    static constexpr int32_t kCooldown = 60;
    static constexpr int32_t kDamage = 25;
    static constexpr int32_t kScatterUpdates = 30;
    static constexpr int32_t kFlutterPeriod = 50;
    static constexpr int32_t kScatterSound = 70;
    static constexpr int32_t kFlutterSound = 71;
    static constexpr const char* kProject = "ene_020";
    static constexpr const char* kAnimation = "ene_020/0100_walk";

    struct Bat {
        Vector3 offset{0, 0, 0};
        Vector3 radius{0, 0, 0};
        Vector3 phase{0, 0, 0};
        Vector3 speed{0, 0, 0};
        std::unique_ptr<ActorSprite> sprite;
    };

    EnemyBatObject();
    ~EnemyBatObject() override = default;

    void Setup(EnemyObjectManager& manager) override;
    void ReleaseResources() override;
    void Update(DrawList& drawList, CameraManager& camera) override;
    void Damage() override;
    bool CanBeDamaged(const EffectObject& effect) const override;
    float GetHeight() const override { return 30.0f; }

    int32_t Cooldown() const { return cooldown_; }
    float Closeness() const { return closeness_; }
    int32_t ScatterCounter() const { return scatterCounter_; }
    bool IsScattered() const { return scattered_; }
    const Bat& BatAt(int32_t index) const { return bats_[size_t(index)]; }
    // How far the orbits spread in x and z: 1 while swarming, 9 once fully scattered.
    float Spread() const;

private:
    class MinionDrawNode : public DrawListNode {
    public:
        MinionDrawNode(EnemyBatObject& owner, int32_t index) : owner_(owner), index_(index) {}
        void Draw(RenderContext& context, CameraManager& camera) override;
        float GetSortKey() const override;

    private:
        EnemyBatObject& owner_;
        int32_t index_;
    };

    void Attack();

    int32_t cooldown_ = 0;
    float closeness_ = 0.0f;
    int32_t flutterCounter_ = 0;
    int32_t scatterCounter_ = 0;
    bool scattered_ = false;
    std::array<Bat, kBatCount> bats_;
    std::array<MinionDrawNode, kBatCount> nodes_;
};
