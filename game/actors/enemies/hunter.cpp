/*
 * Runs the states that hunting enemies have in common: waking, knockback, hauling the player in,
 * giving up and walking home. Update works out the player's offset and hands it to the kind's
 * StepState, which can use the helpers here; they change state_ or add to a step that is then
 * walked with collision. Several transitions wait for a given animation index, so the animation
 * sets how long such a state lasts. SetupHunter puts state_ back to kInactive, so the next hunt
 * stores a new home.
 */
#include "game/actors/enemies/hunter.h"

#include <algorithm>
#include <cmath>

#include "game/actors/enemies/enemy_target.h"
#include "game/field/camera.h"

namespace {

constexpr int32_t kPlayerHauled = 114;

namespace anim {
enum : int32_t {
    kIdle = 0,
    kWalk = 1,
    kWalk2 = 2,
    kWalkOut = 4,
    kWalkOut2 = 5,
};
}  // namespace anim

}  // namespace

void EnemyHunterObject::SetupHunter(EnemyObjectManager& manager, const char* project) {
    EnemyObject::Setup(manager);
    state_ = kInactive;
    knockback_ = timer_ = returnCounter_ = 0;
    heldOff_ = false;
    returnPoint_ = {0, 0, 0};
    animationIndex_ = 0;
    pendingIndex_ = -1;
    AttachSprite(project);
    PlayIndex(anim::kIdle, 1);
}

// home_ is stored here only on the way from kInactive to kHunt, so going back to the hunt after a
// hit or a haul keeps the first position.
void EnemyHunterObject::SetState(int32_t state) {
    const int32_t previous = state_;
    state_ = state;
    EnemyTarget* player = Player();
    if (state == kHunt) {
        if (previous == kInactive) {
            home_ = position_;
            if (player && player->Mode() == EnemyTarget::kModeWait)
                heldOff_ = true;
        }
    } else if (state == hunter_.pullState) {
        PlayAnime("3010_pull_in", 1);
        if (player) {
            player->SetGrabber(this);
            player->SetMode(EnemyTarget::kModeHauled);
        }
    } else if (state == hunter_.returnState) {
        PlayAnime("0000_idle", 1);
        returnPoint_ = position_;
        returnCounter_ = 2;
    }
}

void EnemyHunterObject::Damage() {
    knockback_ = kKnockbackUpdates;
    timer_ = 60;
    // Asked before SetState overwrites state_, or the wake-up hook would be missed.
    if (state_ == kWait)
        RunHook3();
    SetState(kHunt);
    PlayAnime("3210_damage_in", 1);
}

bool EnemyHunterObject::KnockedBack(Vector3& step) {
    if (knockback_ <= 0)
        return false;
    --knockback_;
    // Twenty updates of 0.2 add up to a push of 4 units where nothing blocks it.
    step.x += facing_ ? 0.2f : -0.2f;
    return true;
}

bool EnemyHunterObject::MeetsWaitingOrUnreachable(int32_t mode, float dy) {
    // Height is tested first, so a waiting player 40 or more above or below is given up, not
    // hauled in.
    if (std::fabs(dy) >= kHeightReach)
        SetState(hunter_.returnState);
    else if (mode == EnemyTarget::kModeWait)
        SetState(heldOff_ ? hunter_.returnState : hunter_.pullState);
    else
        return false;
    return true;
}

void EnemyHunterObject::NoteHoldOff(int32_t mode, float dx) {
    if (!heldOff_ && mode == EnemyTarget::kModeWait && std::fabs(dx) >= kHoldOffDistance)
        heldOff_ = true;
}

void EnemyHunterObject::Wait(float dx) {
    if (std::fabs(dx) <= kWakeRange) {
        RunHook3();
        SetState(kHunt);
    }
}

void EnemyHunterObject::Pull(EnemyTarget& player) {
    if (animationIndex_ == hunter_.pullOutIndex && Frame() == 0)
        player.PlayAnimeIndex(kPlayerHauled);
    else if (animationIndex_ == anim::kIdle)
        SetState(kHunt);
}

void EnemyHunterObject::Return(EnemyTarget& player, float dy, Vector3& step) {
    if (player.Mode() != EnemyTarget::kModeWait && std::fabs(dy) < kHeightReach) {
        SetState(kHunt);
        if (hunter_.backInReachClearsHeldOff)
            heldOff_ = false;
        return;
    }
    const float rx = returnPoint_.x;
    // A collision move turned along a slanted path never lands on x exactly.
    if (std::fabs(position_.x - rx) <= kArrivalTolerance) {
        if (returnCounter_ == 0) {
            RunHook1();
            return;
        }
        // A queued walk is swapped for its walk-out, 1 for 4 or 2 for 5; the counting below goes
        // on only once idle shows.
        if (pendingIndex_ == anim::kWalk)
            pendingIndex_ = anim::kWalkOut;
        else if (pendingIndex_ == anim::kWalk2)
            pendingIndex_ = anim::kWalkOut2;
        if (animationIndex_ == anim::kIdle) {
            // The counter starts at 2: the first idle here makes it 1 and plays the search, the
            // next makes it 0 and aims the walk at home_. Arriving with 0 runs hook 1.
            if (--returnCounter_ == 0)
                returnPoint_ = home_;
            else
                PlayAnime("3030_lost", 1);
        }
        return;
    }
    // The clamp keeps the last step from overshooting: with 0.3 left and a return step of 0.5, the
    // enemy moves 0.3.
    if (IsFacing(rx) || animationIndex_ == hunter_.turnIndex) {
        if (animationIndex_ == anim::kIdle)
            PlayAnime("0110_walk_in", 1);
        else
            step.x += std::clamp(rx - position_.x, -hunter_.returnStep, hunter_.returnStep);
    } else {
        PlayAnime("0900_turn", 1);
    }
}

void EnemyHunterObject::Update(DrawList& drawList, CameraManager& camera) {
    EnemyObject::Update(drawList, camera);
    AnimationAssistant::Update(position_, &camera, hunter_.footstepSound);
    PlayPendingAtEnd();
    EnemyTarget* player = Player();
    if (!IsMoving() && state_ != kInactive && player) {
        const Vector3 p = player->Position();
        Vector3 step{0, 0, 0};
        if (StepState(*player, p.x - position_.x, p.y - position_.y, camera, step))
            MoveWithCollision(step);
    }
    Sounds(camera);
    AdvanceSprite();
    UpdateKind();
    drawList.Add(&node_);
}
