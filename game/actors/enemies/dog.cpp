/*
 * Decides a dog's moves on top of EnemyHunterObject: it chases the player, pounces, is thrown off,
 * and leaves the player for a bouncing item. StepState picks the handler for state_, and the
 * hunting, attacking and item handlers then look at animationIndex_, so the pose being played is
 * part of the state and many moves wait for a pose that allows them. Handlers add movement to step
 * instead of writing position_. item_ points at an effect the dog does not own and is read through
 * LiveItem, while timer_ holds the dog back between attacks.
 */
#include "game/actors/enemies/dog.h"

#include <algorithm>
#include <cmath>

#include "game/actors/effects/effect_object.h"
#include "game/actors/enemies/enemy_target.h"
#include "game/field/camera.h"

namespace {

// Row order matters: animationIndex_ is compared with row numbers, so an inserted or moved row
// shifts the anim constants, kPullOutIndex and the ranges in Sounds. Apart from -1, the numbers
// are rows of this table too: run_in in row 7 names 6, the run loop it leads into.
constexpr EnemyAnimation kAnimations[EnemyDogObject::kAnimationCount] = {
    {"0000_idle", 0},       {"0100_walk", 2},          {"0101_walk", 1},
    {"0110_walk_in", 2},    {"0120_walk_out", 0},      {"0121_walk_out", 0},
    {"0200_run", 6},        {"0210_run_in", 6},        {"0220_run_out", 0},
    {"0400_front", 9},      {"0410_front_in", 9},      {"0420_front_out", 0},
    {"0430_back", 12},      {"0440_back_in", 12},      {"0450_back_out", 0},
    {"0500_frontmove", 15}, {"0510_frontmove_in", 15}, {"0520_frontmove_out", 9},
    {"0530_backmove", 18},  {"0540_backmove_in", 18},  {"0550_backmove_out", 12},
    {"2000_roar_in", 22},   {"2000_roar", 22},         {"2000_roar_out", 0},
    {"2010_attack_in", 25}, {"2010_attack", 26},       {"2010_attack_out", 6},
    {"0300_sit", 27},       {"0310_sit_in", 27},       {"0320_sit_out", 0},
    {"4000_howl", -1},      {"4000_howl_in", 30},      {"4000_howl_out", 0},
    {"4010_eat", 33},       {"4010_eat_in", 33},       {"4010_eat_out", 0},
    {"0900_turn", 0},       {"3000_pull", 39},         {"3010_pull_in", 37},
    {"3020_pull_out", 0},   {"3030_lost", 0},          {"3200_damage", 41},
    {"3210_damage_in", 41}, {"3220_damage_out", 0},
};

// Animation indexes the dog's behaviour names.
namespace anim {
enum : int32_t {
    kIdle = 0,
    kWalk = 1,
    kWalk2 = 2,
    kRun = 6,
    kRunIn = 7,
    kFront = 9,
    kBack = 12,
    kFrontMove = 15,
    kBackMove = 18,
    kRoarIn = 21,
    kRoar = 22,
    kAttack = 25,
    kAttackOut = 26,
    kEat = 33,
    kEatIn = 34,
    kTurn = 36,
    kDamageLoop = 41,
};
}  // namespace anim

// The player's animations during the dog's pounce.
constexpr int32_t kPlayerHeldByDog = 119;
constexpr int32_t kPlayerPounced = 120;
constexpr int32_t kPlayerKnockedDown = 118;

constexpr int32_t kPounceSound = 28;
constexpr int32_t kBiteSound = 15;

constexpr int32_t kPullOutIndex = 39;

constexpr HunterKind kDogHunter = {
    EnemyDogObject::kPull,
    EnemyDogObject::kReturn,
    kPullOutIndex,
    anim::kTurn,
    EnemyDogObject::kRunSpeed,
    true,
    EnemyDogObject::kFootstepSound,
};

}  // namespace

EnemyDogObject::EnemyDogObject() : EnemyHunterObject(kAnimations, kDogHunter) {}

const EnemyAnimation* EnemyDogObject::Animations() {
    return kAnimations;
}

void EnemyDogObject::Setup(EnemyObjectManager& manager) {
    item_ = nullptr;
    pounceSpeed_ = 0.0f;
    SetupHunter(manager, kProject);
}

EffectObject* EnemyDogObject::LiveItem() {
    // Effects come from a fixed pool whose entries are reused, so a kept pointer may later show a
    // different effect; the enabled flag and the item number are both checked before it is used.
    if (item_ && (!item_->IsEnable() || item_->itemNumber != EffectObject::kItemBounces))
        item_ = nullptr;
    return item_;
}

void EnemyDogObject::NoticeItem(EffectObject* item) {
    if (!LiveItem())
        item_ = item;
}

bool EnemyDogObject::CanBeDamaged(const EffectObject& effect) const {
    return !IsMoving() && state_ != kItem &&
           (effect.itemNumber == EffectObject::kItemShatters ||
            effect.itemNumber == EffectObject::kItemVanishes);
}

void EnemyDogObject::SetState(int32_t state) {
    EnemyHunterObject::SetState(state);
    // Entering kItem has to go through SetState so that this hook runs; assigning state_ directly,
    // as Hunt does for kAttack, skips it.
    if (state == kItem)
        CallScript(hookNames_[1]);
}

// Brings the dog to a run one pose at a time and moves it only in the run poses while it faces x.
// Poses with no case, such as the turn, are left to finish.
void EnemyDogObject::Chase(float x, Vector3& step) {
    switch (animationIndex_) {
        case anim::kIdle:
            PlayAnime(IsFacing(x) ? "0210_run_in" : "0900_turn", 1);
            break;
        case anim::kWalk:
        case anim::kWalk2:
            pendingIndex_ = anim::kRun;
            break;
        case anim::kRun:
        case anim::kRunIn:
            if (IsFacing(x))
                step.x += Toward(position_.x, x, kRunSpeed);
            else
                PlayAnime("0900_turn", 1);
            break;
        case anim::kFront:
            PlayAnime("0420_front_out", 1);
            break;
        case anim::kBack:
            PlayAnime("0450_back_out", 1);
            break;
        case anim::kFrontMove:
            Face(x);
            PlayAnime("0520_frontmove_out", 1);
            break;
        case anim::kBackMove:
            Face(x);
            PlayAnime("0550_backmove_out", 1);
            break;
        case anim::kRoar:
            PlayAnime("2000_roar_out", 1);
            break;
        default:
            break;
    }
}

void EnemyDogObject::Hunt(EnemyTarget& player, float dx, float dy, CameraManager& camera,
                          Vector3& step) {
    // The order sets the priorities: knockback, then the rest time in timer_, then an item, and
    // the player last. timer_ therefore does not count down during a knockback, and an item is
    // ignored here until the rest is over.
    if (KnockedBack(step))
        return;
    if (timer_ >= 1) {
        if (--timer_ == 0 && animationIndex_ == anim::kDamageLoop)
            PlayAnime("3220_damage_out", 1);
        return;
    }
    if (LiveItem()) {
        SetState(kItem);
        return;
    }
    const int32_t mode = player.Mode();
    if (std::fabs(dx) < kReach) {
        if (MeetsWaitingOrUnreachable(mode, dy))
            return;
        if (player.ControlLock() || mode != EnemyTarget::kModeFree) {
            // Without this test the roar and its sound would restart on each update spent in
            // reach.
            if (animationIndex_ != anim::kRoarIn && animationIndex_ != anim::kRoar) {
                camera.PlaySound3D(kRoarSound, position_);
                PlayAnime("2000_roar_in", 1);
            }
        } else {
            state_ = kAttack;
            SetDir(dx < 0.0f);
            PlayAnime("2000_roar_in", 1);
            // The two are turned towards each other: dx -8 gives the dog true and the player
            // false. At dx 0 the player has no side to turn to and keeps its direction.
            if (dx != 0.0f)
                player.SetDir(dx > 0.0f);
            player.SetGrabber(this);
            player.SetMode(EnemyTarget::kModeGuard);
            player.ClearMenuPending();
            player.PlayAnimeIndex(kPlayerHeldByDog);
        }
        return;
    }
    Chase(player.Position().x, step);
    NoteHoldOff(mode, dx);
}

void EnemyDogObject::Attack(EnemyTarget& player, float dx, CameraManager& camera, Vector3& step) {
    switch (animationIndex_) {
        case anim::kRoarIn:
            pendingIndex_ = anim::kAttack;
            break;
        case anim::kAttack: {
            const int32_t f = Frame();
            // An animation of fewer than two frames counts as two, so that the speed stays
            // finite.
            const int32_t n = std::max(Frames(), 2);
            if (f == 0) {
                camera.PlaySound3D(kPounceSound, position_);
                player.PlayAnimeIndex(kPlayerPounced);
                // Half as fast again as needed to reach the player within the animation: dx 30
                // over 15 frames is 2 per frame, raised to 3, which at one frame per update
                // carries the dog past the player.
                pounceSpeed_ = std::fabs(dx / float(n)) * 1.5f;
            }
            // With 15 frames the bite lands on frame 5; with fewer than 3 it falls on frame 0,
            // right after the pounce starts, and the knockdown pose replaces the pounced one.
            if (f == Frames() / 3) {
                camera.PlaySound3D(kBiteSound, position_);
                player.Damage(kPounceDamage);
                player.PlayAnimeIndex(kPlayerKnockedDown);
            }
            step.x += facingVector_.x * pounceSpeed_;
            step.z += facingVector_.z * pounceSpeed_;
            break;
        }
        case anim::kAttackOut:
            step.x += facingVector_.x * pounceSpeed_;
            step.z += facingVector_.z * pounceSpeed_;
            PlayAnimeNext("0900_turn", 1);
            break;
        case anim::kIdle:
            pounceSpeed_ = 0.0f;
            // Back at idle the pounce is over; this rest keeps Hunt from starting another for 90
            // updates.
            timer_ = 90;
            camera.PlaySound3D(kRoarSound, position_);
            PlayAnime("2000_roar_in", 1);
            SetState(kHunt);
            break;
        default:
            break;
    }
}

void EnemyDogObject::GoForItem(Vector3& step) {
    EffectObject* item = LiveItem();
    if (!item)
        return;
    const float ix = item->position.x;
    // While the item still slides the dog only turns after it; it runs once the item is slow and
    // eats within 1 of it.
    if (std::fabs(item->velocity.x) > 0.1f) {
        // A turn under way is left to finish; restarting it would never let it end.
        if (!IsFacing(ix) && animationIndex_ != anim::kTurn)
            PlayAnime("0900_turn", 1);
        return;
    }
    if (std::fabs(ix - position_.x) <= 1.0f) {
        if (animationIndex_ != anim::kEat && animationIndex_ != anim::kEatIn)
            PlayAnime("4010_eat_in", 1);
        return;
    }
    switch (animationIndex_) {
        case anim::kWalk:
        case anim::kWalk2:
            PlayAnimeNext("0200_run", 1);
            break;
        default:
            Chase(ix, step);
            break;
    }
}

void EnemyDogObject::Sounds(CameraManager& camera) {
    const int32_t f = Frame();
    const int32_t n = Frames();
    const int32_t i = animationIndex_;
    // Twice per pass of the running and side-stepping loops; an animation shorter than two
    // frames has no half to count in.
    if ((i == anim::kRun || i == anim::kFrontMove || i == anim::kBackMove) && n / 2 > 0 &&
        f % (n / 2) == n / 4)
        camera.PlaySound3D(kPawSound, position_);
    // These are table rows: 1 to 8 walk and run, 11 and 14 leave the front and back poses. A turn
    // of 20 frames sounds at frame 6.
    if (((i >= 1 && i <= 8) || i == 11 || i == 14 || i == anim::kTurn) && f == n / 3)
        camera.PlaySound3D(kPawSound, position_);
}

bool EnemyDogObject::StepState(EnemyTarget& player, float dx, float dy, CameraManager& camera,
                               Vector3& step) {
    // True goes with a step to make: kHunt and kItem set step.y beforehand, while kAttack and
    // kReturn report only movement their handler added.
    switch (state_) {
        case kHunt:
            step.y = -0.5f;
            Hunt(player, dx, dy, camera, step);
            return true;
        case kWait:
            if (LiveItem())
                SetState(kItem);
            else
                Wait(dx);
            return false;
        case kAttack:
            Attack(player, dx, camera, step);
            return step.x != 0.0f || step.z != 0.0f;
        case kThrownOff:
            if (player.Mode() != EnemyTarget::kModeStruggle) {
                knockback_ = kKnockbackUpdates;
                timer_ = 120;
                // 0.05 times 0.5 times pi, times 20, is half pi: a quarter turn about z whose sign
                // follows facing_.
                const float turn = 0.05f * 3.14159265f * (facing_ ? -0.5f : 0.5f);
                StartRotate({0.0f, 0.0f, turn * 20.0f}, 20);
                state_ = kHunt;
            }
            return false;
        case kPull:
            Pull(player);
            return false;
        case kReturn:
            Return(player, dy, step);
            return step.x != 0.0f;
        case kItem:
            step.y = -0.5f;
            GoForItem(step);
            return true;
        default:
            return false;
    }
}

void EnemyDogObject::Update(DrawList& drawList, CameraManager& camera) {
    // A gone item is forgotten every update, whether or not the dog acts on it.
    LiveItem();
    EnemyHunterObject::Update(drawList, camera);
}

void EnemyDogObject::DrawBody(RenderContext& context, CameraManager& camera) {
    DrawLitBody(context, camera);
}
