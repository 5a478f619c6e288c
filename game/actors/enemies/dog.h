#pragma once

// A dog (enemy type 2) that waits until it is activated, then hunts the player along the
// field: it runs at the player, roars, pounces and knocks the player down, pulls a player who
// waits in mode 17, walks home when the player is out of reach, and goes for a thrown item
// lying still, which it eats. Its states:
//   0 inactive, 1 hunt, 2 wait, 3 attack, 4 thrown off, 5 pull, 6 return, 7 item.
// A remembered item is forgotten once it is gone or its pool entry has become something
// else, so a reused effect never lures the dog.

#include "game/actors/enemies/hunter.h"

class EnemyDogObject : public EnemyHunterObject {
public:
    // Past the hunter's own states.
    enum : int32_t {
        kThrownOff = 4,
        kPull = 5,
        kReturn = 6,
        kItem = 7,
    };
    static constexpr int32_t kAnimationCount = 44;
    static constexpr float kReach = 12.0f;
    static constexpr float kRunSpeed = 0.7f;
    static constexpr int32_t kPounceDamage = 50;
    static constexpr int32_t kFootstepSound = 90;
    static constexpr int32_t kPawSound = 106;
    static constexpr int32_t kRoarSound = 29;
    static constexpr const char* kProject = "ene_030";

    EnemyDogObject();

    void Setup(EnemyObjectManager& manager) override;
    void Update(DrawList& drawList, CameraManager& camera) override;
    bool CanBeDamaged(const EffectObject& effect) const override;
    void SetState(int32_t state) override;
    void NoticeItem(EffectObject* item) override;
    void DrawBody(RenderContext& context, CameraManager& camera) override;
    float GetHeight() const override { return 30.0f; }

    EffectObject* Item() const { return item_; }
    float PounceSpeed() const { return pounceSpeed_; }

    static const EnemyAnimation* Animations();

protected:
    bool StepState(EnemyTarget& player, float dx, float dy, CameraManager& camera,
                   Vector3& step) override;
    void Sounds(CameraManager& camera) override;

private:
    // The remembered item while it still lies there as a bouncing item.
    EffectObject* LiveItem();
    void Hunt(EnemyTarget& player, float dx, float dy, CameraManager& camera, Vector3& step);
    void Attack(EnemyTarget& player, float dx, CameraManager& camera, Vector3& step);
    void GoForItem(Vector3& step);
    // The chase step of the hunt by animation index, towards x.
    void Chase(float x, Vector3& step);

    EffectObject* item_ = nullptr;
    float pounceSpeed_ = 0.0f;
};
