#include "game/actors/enemies/seizer.h"

#include <algorithm>
#include <cmath>

#include "game/actors/enemies/enemy_target.h"
#include "game/field/camera.h"

namespace {

constexpr int32_t kPlayerHauled = 114;

float Toward(float from, float to, float speed) {
    return to > from ? speed : -speed;
}

}  // namespace

void EnemySeizerObject::Setup(EnemyObjectManager& manager) {
    EnemyObject::Setup(manager);
    state_ = kInactive;
    knockback_ = timer_ = graspTimer_ = returnCounter_ = 0;
    heldOff_ = finishPending_ = false;
    returnPoint_ = {0, 0, 0};
    animationIndex_ = 0;
    pendingIndex_ = -1;
    shadowSize_ = kind_.shadowSize;
    AttachSprite(kind_.project);
    PlayIndex(0, 1);
}

bool EnemySeizerObject::CanBeDamaged(const EffectObject& effect) const {
    (void)effect;
    return !IsMoving();
}

void EnemySeizerObject::SetState(int32_t state) {
    const int32_t previous = state_;
    state_ = state;
    EnemyTarget* player = Player();
    switch (state) {
        case kHunt:
            if (previous == kInactive) {
                home_ = position_;
                if (player && player->Mode() == EnemyTarget::kModeWait)
                    heldOff_ = true;
            }
            break;
        case kAttack:
            PlayAnime("2000_attack_in", 1);
            if (player)
                player->SetGrabber(this);
            break;
        case kGrasp:
            graspTimer_ = kGraspFrames;
            break;
        case kPull:
            PlayAnime("3010_pull_in", 1);
            if (player) {
                player->SetGrabber(this);
                player->SetMode(EnemyTarget::kModeHauled);
            }
            break;
        case kReturn:
            PlayAnime("0000_idle", 1);
            returnPoint_ = position_;
            returnCounter_ = 2;
            break;
        default:
            break;
    }
}

void EnemySeizerObject::Damage() {
    knockback_ = 20;
    timer_ = 60;
    if (state_ == kWait)
        RunHook3();
    SetState(kHunt);
    PlayAnime("3210_damage_in", 1);
}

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

void EnemySeizerObject::Refuse(CameraManager& camera) {
    if (animationIndex_ == kind_.refusalIndex)
        return;
    if (kind_.refusalSound >= 0)
        camera.PlaySound3D(kind_.refusalSound, position_);
    PlayIndex(kind_.refusalIndex, 1);
}

void EnemySeizerObject::Hunt(float dx, float dy, CameraManager& camera, Vector3& step) {
    if (knockback_ > 0) {
        --knockback_;
        step.x += facing_ ? 0.2f : -0.2f;
        return;
    }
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
    EnemyTarget& player = *Player();
    const int32_t mode = player.Mode();
    if (std::fabs(dx) >= kind_.chaseDistance) {
        Chase(player.Position().x, step);
        if (!heldOff_ && mode == EnemyTarget::kModeWait && std::fabs(dx) >= 50.0f)
            heldOff_ = true;
        return;
    }
    if (std::fabs(dy) >= kHeightReach) {
        SetState(kReturn);
    } else if (mode == EnemyTarget::kModeWait) {
        SetState(heldOff_ ? kReturn : kPull);
    } else if (!player.ControlLock() &&
               (mode == EnemyTarget::kModeFree || mode == EnemyTarget::kModeThrow)) {
        state_ = kAttack;
        PlayAnime("2000_attack_in", 1);
        player.SetGrabber(this);
        SetDir(dx < 0.0f);
    } else {
        Refuse(camera);
    }
}

void EnemySeizerObject::Attack(CameraManager& camera) {
    (void)camera;
    EnemyTarget& player = *Player();
    const Vector3 p = player.Position();
    Vector3 away{position_.x - p.x, 0.0f, position_.z - p.z};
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
        const int32_t share = most > 0 ? 50 * player.HitPoints() / most : 0;
        player.StartStruggle(55 - share, 1);
        player.PlayAnimeIndex(kind_.playerGrasped);
    }
}

void EnemySeizerObject::Grasp() {
    EnemyTarget& player = *Player();
    --graspTimer_;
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
    knockback_ = 20;
    timer_ = 120;
    SetState(kHunt);
    PlayAnime("2050_grasp_lose_in", 1);
}

void EnemySeizerObject::Finish(float dx, Vector3& step) {
    EnemyTarget& player = *Player();
    if (finishPending_ && player.AnimationIndex() == kind_.landingIndex) {
        player.Damage(kFinishDamage);
        finishPending_ = false;
    }
    if (animationIndex_ != kind_.finishIndex)
        return;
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

void EnemySeizerObject::Return(float dy, Vector3& step) {
    EnemyTarget& player = *Player();
    if (player.Mode() != EnemyTarget::kModeWait && std::fabs(dy) < kHeightReach) {
        SetState(kHunt);
        if (kind_.backInReachClearsHeldOff)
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
        if (pendingIndex_ == 1)
            pendingIndex_ = 4;
        else if (pendingIndex_ == 2)
            pendingIndex_ = 5;
        if (animationIndex_ == 0) {
            if (--returnCounter_ == 0)
                returnPoint_ = home_;
            else
                PlayAnime("3030_lost", 1);
        }
        return;
    }
    if (IsFacing(rx) || animationIndex_ == kind_.turnIndex) {
        if (animationIndex_ == 0)
            PlayAnime("0110_walk_in", 1);
        else
            step.x += std::clamp(rx - position_.x, -kind_.returnStep, kind_.returnStep);
    } else {
        PlayAnime("0900_turn", 1);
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
            case CueFrame::kHalves:
                // An animation shorter than two frames has no half to count in.
                now = n / 2 > 0 && f % (n / 2) == 0;
                break;
            case CueFrame::kSixths:
                now = f == n / 6 || f == (n / 6) * 4;
                break;
            case CueFrame::kPercent:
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

void EnemySeizerObject::Update(DrawList& drawList, CameraManager& camera) {
    EnemyObject::Update(drawList, camera);
    AnimationAssistant::Update(position_, &camera, kind_.footstepSound);
    PlayPendingAtEnd();
    EnemyTarget* player = Player();
    if (!IsMoving() && state_ != kInactive && player) {
        const Vector3 p = player->Position();
        const float dx = p.x - position_.x;
        const float dy = p.y - position_.y;
        Vector3 step{0, 0, 0};
        bool moves = false;
        switch (state_) {
            case kHunt:
                step.y = -0.5f;
                Hunt(dx, dy, camera, step);
                moves = true;
                break;
            case kWait:
                if (std::fabs(dx) <= kWakeRange) {
                    RunHook3();
                    SetState(kHunt);
                }
                break;
            case kAttack:
                Attack(camera);
                break;
            case kGrasp:
                Grasp();
                break;
            case kFinish:
                Finish(dx, step);
                moves = step.x != 0.0f;
                break;
            case kPull:
                if (animationIndex_ == kind_.pullOutIndex && Frame() == 0)
                    player->PlayAnimeIndex(kPlayerHauled);
                else if (animationIndex_ == 0)
                    SetState(kHunt);
                break;
            case kReturn:
                Return(dy, step);
                moves = step.x != 0.0f;
                break;
            default:
                break;
        }
        if (moves)
            MoveWithCollision(step);
    }
    Sounds(camera);
    AdvanceSprite();
    UpdateKind();
    drawList.Add(&node_);
}

void EnemySeizerObject::DrawBody(RenderContext& context, CameraManager& camera) {
    DrawLitBody(context, camera);
}
