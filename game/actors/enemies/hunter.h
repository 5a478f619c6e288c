#pragma once

// What the dog and the two seizers (giant, hood) share. Each waits until the player comes
// within 35 in x (or a hit wakes it), then hunts along the field; a hit knocks it back and
// pauses it; a player who waits in mode 17 within reach is hauled in, or left alone once the
// enemy has been held off; a player out of reach in height, or left alone, is given up: the
// enemy walks back to where it gave up, looks about twice, walks home and ends with its
// hook 1. Past the attack the kinds number their states differently, so each names its pull
// and return states and the animation indexes those steps read.

#include <span>

#include "game/actors/enemies/enemy.h"

struct HunterKind {
    int32_t pullState;
    int32_t returnState;
    // On its frame 0 the hauled player plays its haul animation.
    int8_t pullOutIndex;
    // The turn, which a walk back goes on through.
    int8_t turnIndex;
    // The largest step in x of the walk back.
    float returnStep;
    // Back in reach while returning also clears held off.
    bool backInReachClearsHeldOff;
    // Footsteps given to the animation assistant (-1: none).
    int32_t footstepSound;
};

class EnemyHunterObject : public IndexedEnemyObject {
public:
    enum State : int32_t {
        kInactive = 0,
        kHunt = 1,
        kWait = 2,
        kAttack = 3,
    };
    static constexpr float kHeightReach = 40.0f;
    static constexpr float kWakeRange = 35.0f;
    // A waiting player this far away in x holds the enemy off for good.
    static constexpr float kHoldOffDistance = 50.0f;
    // How near in x counts as standing at the return point.
    static constexpr float kArrivalTolerance = 0.1f;
    static constexpr int32_t kKnockbackUpdates = 20;

    // The base step and the assistant's, the follow-up animation, the kind's state step
    // (not while a script move runs or before activation), the sounds, the sprite.
    void Update(DrawList& drawList, CameraManager& camera) override;
    // Knocked back and paused; a waiting enemy runs its hook 3 first.
    void Damage() override;
    // Hunt (the first activation stores home and notes a waiting player), pull, return.
    void SetState(int32_t state) override;

    int32_t State() const { return state_; }
    int32_t Knockback() const { return knockback_; }
    int32_t Timer() const { return timer_; }
    bool IsHeldOff() const { return heldOff_; }
    const Vector3& ReturnPoint() const { return returnPoint_; }
    int32_t ReturnCounter() const { return returnCounter_; }

protected:
    EnemyHunterObject(std::span<const EnemyAnimation> table, const HunterKind& hunter)
        : IndexedEnemyObject(table), hunter_(hunter) {}

    // The base set-up, the hunt cleared and the project's sprite idling on index 0.
    void SetupHunter(EnemyObjectManager& manager, const char* project);
    // One update of the kind's state with the player's offset; true when `step` is to be
    // walked with collision.
    virtual bool StepState(EnemyTarget& player, float dx, float dy, CameraManager& camera,
                           Vector3& step) = 0;
    virtual void Sounds(CameraManager& camera) = 0;
    // After the sprite advanced: the kind's own per-update work.
    virtual void UpdateKind() {}

    // While knocked back: pushed backwards, and true (the hunt does nothing else).
    bool KnockedBack(Vector3& step);
    // The player within reach in x: out of reach in height the enemy gives up; a waiting
    // player is hauled in, or given up when held off. False when neither applies.
    bool MeetsWaitingOrUnreachable(int32_t mode, float dy);
    // After a chase step: a waiting player far enough away holds the enemy off.
    void NoteHoldOff(int32_t mode, float dx);
    // Waiting: the player within the wake range starts the hunt, with hook 3.
    void Wait(float dx);
    void Pull(EnemyTarget& player);
    void Return(EnemyTarget& player, float dy, Vector3& step);

    static float Toward(float from, float to, float speed) { return to > from ? speed : -speed; }

    int32_t state_ = kInactive;
    int32_t knockback_ = 0;
    int32_t timer_ = 0;
    bool heldOff_ = false;
    Vector3 returnPoint_{0, 0, 0};
    int32_t returnCounter_ = 0;

private:
    const HunterKind hunter_;
};
