/*
 * Drives an enemy that chases the player, seizes it and tries to finish it off. StepState picks
 * one handler for each update: Hunt leads to Attack, Attack to Grasp once the grasp animation
 * shows, and Grasp either to Finish or back to Hunt, depending on whether the player still
 * struggles when the timer runs out. The handlers share state_, timer_ and knockback_ with the
 * hunter base, and they read animation indexes from the kind's table to know when to act.
 */
#include "game/actors/enemies/seizer.h"

#include <cmath>

#include "game/actors/enemies/enemy_target.h"
#include "game/field/camera.h"

// The base keeps its own copy of the few values it needs, while kind_ refers to the table itself,
// which must therefore outlive the enemy.
EnemySeizerObject::EnemySeizerObject(const SeizerKind& kind)
    : EnemyHunterObject(kind.animations,
                        {kPull, kReturn, kind.pullOutIndex, kind.turnIndex, kind.returnStep,
                         kind.backInReachClearsHeldOff, kind.footstepSound}),
      kind_(kind) {}

void EnemySeizerObject::Setup(EnemyObjectManager& manager) {
    graspTimer_ = 0;
    finishPending_ = false;
    SetupHunter(manager, kind_.project);
    shadowSize_ = kind_.shadowSize;
}

bool EnemySeizerObject::CanBeDamaged(const EffectObject& effect) const {
    (void)effect;
    return !IsMoving();
}

// Hunt and Attack write state_ directly and do these steps themselves, so a change to either
// branch has to be made there too.
void EnemySeizerObject::SetState(int32_t state) {
    EnemyHunterObject::SetState(state);
    EnemyTarget* player = Player();
    if (state == kAttack) {
        PlayAnime("2000_attack_in", 1);
        if (player)
            player->SetGrabber(this);
    } else if (state == kGrasp) {
        graspTimer_ = kGraspFrames;
    }
}

// The current animation decides what happens: idle starts a walk or a turn, a chase index moves
// the enemy if it faces x, a walk index queues the run, and a turn-out index plays its follow-up.
// An index found in none of the lists simply plays on.
void EnemySeizerObject::Chase(float x, Vector3& step) {
    const int32_t index = animationIndex_;
    if (index == 0) {
        PlayAnime(IsFacing(x) ? "0110_walk_in" : "0900_turn", 1);
        return;
    }
    for (const int8_t chase : kind_.chaseIndexes) {
        if (index != chase)
            continue;
        if (IsFacing(x))
            step.x += Toward(position_.x, x, kind_.chaseSpeed);
        else
            PlayAnime("0900_turn", 1);
        return;
    }
    for (const auto& walk : kind_.walkToRun) {
        // A row of -1 is unused and must not match, whatever the current index is.
        if (walk[0] != -1 && index == walk[0]) {
            pendingIndex_ = walk[1];
            return;
        }
    }
    for (const SeizerKind::TurnOut& out : kind_.turnOuts) {
        if (index == out.index) {
            if (out.face)
                Face(x);
            PlayAnime(out.name, 1);
            return;
        }
    }
}

// The index check comes before the sound as well, so a refusal that is still showing does not
// sound again on each update.
void EnemySeizerObject::Refuse(CameraManager& camera) {
    if (animationIndex_ == kind_.refusalIndex)
        return;
    if (kind_.refusalSound >= 0)
        camera.PlaySound3D(kind_.refusalSound, position_);
    PlayIndex(kind_.refusalIndex, 1);
}

void EnemySeizerObject::Hunt(EnemyTarget& player, float dx, float dy, CameraManager& camera,
                             Vector3& step) {
    if (KnockedBack(step))
        return;
    // The pause counts down to 1 and stays there until the animation is back on idle; only then
    // does 0 let the hunt go on. After a hit with 60, knockback takes the first 20 updates without
    // touching the timer, and 59 more bring it to 1.
    if (timer_ >= 2) {
        --timer_;
        return;
    }
    if (timer_ == 1) {
        for (const SeizerKind::LoopOut& loop : kind_.loopOuts) {
            if (animationIndex_ == loop.index) {
                PlayAnime(loop.name, 1);
                return;
            }
        }
        if (animationIndex_ == 0)
            timer_ = 0;
        return;
    }
    const int32_t mode = player.Mode();
    // Beyond this distance neither height nor a waiting player stops the chase; both are weighed
    // once the enemy is close.
    if (std::fabs(dx) >= kind_.chaseDistance) {
        Chase(player.Position().x, step);
        NoteHoldOff(mode, dx);
        return;
    }
    if (MeetsWaitingOrUnreachable(mode, dy))
        return;
    if (!player.ControlLock() &&
        (mode == EnemyTarget::kModeFree || mode == EnemyTarget::kModeThrow)) {
        state_ = kAttack;
        PlayAnime("2000_attack_in", 1);
        player.SetGrabber(this);
        SetDir(dx < 0.0f);
    } else {
        Refuse(camera);
    }
}

void EnemySeizerObject::Attack(EnemyTarget& player) {
    const Vector3 p = player.Position();
    Vector3 away{position_.x - p.x, 0.0f, position_.z - p.z};
    // Too close for the grab, the enemy backs off by one unit an update in the x-z plane. An
    // offset of 3 and 4 has length 5 and becomes 0.6 and 0.8; a length of 0 cannot be divided by
    // and takes the facing instead.
    const float d = std::sqrt(away.x * away.x + away.z * away.z);
    if (d < GetGrabRange()) {
        // Straight on top of the player the enemy backs off against its facing.
        if (d > 0.0f)
            away = {away.x / d, 0.0f, away.z / d};
        else
            away = {-facingVector_.x, 0.0f, -facingVector_.z};
        MoveWithCollision(away);
    }
    if (player.ControlLock()) {
        SetState(kHunt);
        PlayAnime(kind_.lockedRefusal, 1);
        return;
    }
    // Setting the guard mode makes this a single step, since the next update no longer finds the
    // player in kModeFree.
    if (player.Mode() == EnemyTarget::kModeFree) {
        player.SetMode(EnemyTarget::kModeGuard);
        player.ClearMenuPending();
        player.PlayAnimeIndex(kind_.playerGuard);
    }
    if (animationIndex_ == kind_.graspIndex) {
        state_ = kGrasp;
        graspTimer_ = kGraspFrames;
        player.Damage(kGraspDamage);
        player.StopHorizontal();
        player.SetMode(EnemyTarget::kModeStruggle);
        player.ClearMenuPending();
        // The grasp's own damage counts: the fewer hit points left, the more presses.
        const int32_t most = player.MaxHitPoints();
        // The share runs from 0 to 50, so the struggle asks for 5 to 55 presses: 200 of 400 hit
        // points left give 25, thus 30 presses. A maximum of 0 counts as no share and avoids the
        // division.
        const int32_t share = most > 0 ? 50 * player.HitPoints() / most : 0;
        player.StartStruggle(55 - share, 1);
        player.PlayAnimeIndex(kind_.playerGrasped);
    }
}

void EnemySeizerObject::Grasp(EnemyTarget& player) {
    --graspTimer_;
    // Any mode other than the struggle counts as having broken loose, and the enemy is knocked
    // back and paused. Otherwise the 60th update brings the timer to 0 and the player loses.
    if (player.Mode() == EnemyTarget::kModeStruggle) {
        if (graspTimer_ < 1) {
            player.SetMode(EnemyTarget::kModeLost);
            player.StartStruggle(0, 3);
            player.StopHorizontal();
            player.PlayAnimeIndex(kind_.playerLost);
            finishPending_ = true;
            state_ = kFinish;
            PlayAnime("2030_grasp_win", 1);
        }
        return;
    }
    knockback_ = kKnockbackUpdates;
    timer_ = 120;
    SetState(kHunt);
    PlayAnime("2050_grasp_lose_in", 1);
}

void EnemySeizerObject::Finish(EnemyTarget& player, float dx, Vector3& step) {
    // The landing animation can last several updates; clearing the flag makes its damage count
    // once.
    if (finishPending_ && player.AnimationIndex() == kind_.landingIndex) {
        player.Damage(kFinishDamage);
        finishPending_ = false;
    }
    if (animationIndex_ != kind_.finishIndex)
        return;
    // The outcome is asked for only within 8 units in x; farther off, the enemy keeps closing in
    // while the finish animation shows.
    if (std::fabs(dx) <= kFinishReach) {
        if (player.ResolveFinish()) {
            PlayAnime("2120_finish_death_in", 1);
        } else {
            PlayAnime("2150_finish_miss_in", 1);
            timer_ = 120;
            SetState(kHunt);
        }
    } else {
        step.x += Toward(position_.x, player.Position().x, kind_.approachSpeed);
    }
}

void EnemySeizerObject::Sounds(CameraManager& camera) {
    const int32_t f = Frame();
    const int32_t n = Frames();
    const int32_t i = animationIndex_;
    for (const SoundCue& cue : kind_.sounds) {
        if (i < cue.first || i > cue.last)
            continue;
        bool now = false;
        switch (cue.frame) {
            case CueFrame::kThird:
                now = f == n / 3;
                break;
            // With 20 frames this sounds on frames 0 and 10.
            case CueFrame::kHalves:
                // An animation shorter than two frames has no half to count in.
                now = n / 2 > 0 && f % (n / 2) == 0;
                break;
            case CueFrame::kSixths:
                // The division comes first: 40 frames give 6, so the cues fall on frames 6 and 24.
                now = f == n / 6 || f == (n / 6) * 4;
                break;
            case CueFrame::kPercent:
                // Multiplying before dividing keeps the precision: 50 percent of 45 frames is
                // frame 22.
                now = f == n * cue.value / 100;
                break;
            case CueFrame::kFixed:
                now = f == cue.value;
                break;
            case CueFrame::kFixedWhileFinish:
                now = state_ == kFinish && f == cue.value;
                break;
        }
        if (now)
            camera.PlaySound3D(cue.sound, position_);
    }
}

bool EnemySeizerObject::StepState(EnemyTarget& player, float dx, float dy, CameraManager& camera,
                                  Vector3& step) {
    switch (state_) {
        case kHunt:
            // The downward step is set before Hunt and walked even when Hunt returns early, so a
            // paused or knocked-back enemy still settles onto the ground.
            step.y = -0.5f;
            Hunt(player, dx, dy, camera, step);
            return true;
        case kWait:
            Wait(dx);
            return false;
        case kAttack:
            Attack(player);
            return false;
        case kGrasp:
            Grasp(player);
            return false;
        case kFinish:
            Finish(player, dx, step);
            return step.x != 0.0f;
        case kPull:
            Pull(player);
            return false;
        case kReturn:
            Return(player, dy, step);
            return step.x != 0.0f;
        default:
            return false;
    }
}

void EnemySeizerObject::DrawBody(RenderContext& context, CameraManager& camera) {
    DrawLitBody(context, camera);
}
