#pragma once

// The design the giant and the hood share: the two enemies that seize the player. They hunt
// the player, grasp it, let it struggle (the player's mode 12), and either lose their grip or
// deliver a finishing blow that kills the player unless it struggled free in time. Where the
// two differ (speeds, reaches, animation indexes, sounds) a per-kind table says so. States:
//   0 inactive, 1 hunt, 2 wait, 3 attack, 4 grasp, 5 finish, 6 pull, 7 return.

#include <span>

#include "game/actors/enemies/hunter.h"

// When a sound of a seizer's animation plays, by the current frame f of n frames.
enum class CueFrame : uint8_t {
    kThird,             // f = n / 3
    kHalves,            // f a multiple of n / 2 (never for n below 2)
    kSixths,            // f = n / 6 or (n / 6) x 4
    kPercent,           // f = n x value / 100
    kFixed,             // f = value
    kFixedWhileFinish,  // f = value while the state is 5
};

struct SoundCue {
    int8_t first;  // animation indexes first to last
    int8_t last;
    CueFrame frame;
    int16_t value;
    int16_t sound;
};

struct SeizerKind {
    std::span<const EnemyAnimation> animations;
    const char* project;
    float shadowSize;
    // Footsteps given to the animation assistant (-1: none).
    int32_t footstepSound;
    float chaseDistance;
    // The chase: indexes that move at the chase speed; the walk indexes that switch to the
    // run (-1: none) with the index each sets as pending.
    int8_t chaseIndexes[3];
    float chaseSpeed;
    int8_t walkToRun[2][2];
    // Turn-outs: index, face the player first, the animation to play.
    struct TurnOut {
        int8_t index;
        bool face;
        const char* name;
    } turnOuts[4];
    // The refusal of a player that cannot be attacked: a sound (-1: none) and an animation
    // that is not replayed while it shows.
    int32_t refusalSound;
    int8_t refusalIndex;
    // Loops that the end of the pause ends, with their way out.
    struct LoopOut {
        int8_t index;
        const char* name;
    } loopOuts[3];
    // Played when an attack meets a locked player.
    const char* lockedRefusal;
    int8_t graspIndex;
    // The player's animation on which the finishing damage lands.
    int32_t landingIndex;
    int8_t finishIndex;
    float approachSpeed;
    int8_t pullOutIndex;
    int8_t turnIndex;
    float returnStep;
    // Back in reach while returning also clears held off.
    bool backInReachClearsHeldOff;
    // The player's animations of the seizure: guard, grasped, lost.
    int32_t playerGuard;
    int32_t playerGrasped;
    int32_t playerLost;
    std::span<const SoundCue> sounds;
};

class EnemySeizerObject : public EnemyHunterObject {
public:
    // Past the hunter's own states.
    enum : int32_t {
        kGrasp = 4,
        kFinish = 5,
        kPull = 6,
        kReturn = 7,
    };
    static constexpr int32_t kGraspFrames = 60;
    static constexpr int32_t kGraspDamage = 100;
    static constexpr int32_t kFinishDamage = 100;
    static constexpr float kFinishReach = 8.0f;

    void Setup(EnemyObjectManager& manager) override;
    bool CanBeDamaged(const EffectObject& effect) const override;
    void SetState(int32_t state) override;
    void DrawBody(RenderContext& context, CameraManager& camera) override;
    float GetRadius() const override { return 5.0f; }
    float GetHeight() const override { return 30.0f; }

    const SeizerKind& Kind() const { return kind_; }
    int32_t GraspTimer() const { return graspTimer_; }
    bool IsFinishPending() const { return finishPending_; }

protected:
    explicit EnemySeizerObject(const SeizerKind& kind);
    bool StepState(EnemyTarget& player, float dx, float dy, CameraManager& camera,
                   Vector3& step) override;
    void Sounds(CameraManager& camera) override;

private:
    void Hunt(EnemyTarget& player, float dx, float dy, CameraManager& camera, Vector3& step);
    void Chase(float x, Vector3& step);
    void Refuse(CameraManager& camera);
    void Attack(EnemyTarget& player);
    void Grasp(EnemyTarget& player);
    void Finish(EnemyTarget& player, float dx, Vector3& step);

    const SeizerKind& kind_;
    int32_t graspTimer_ = 0;
    bool finishPending_ = false;
};
