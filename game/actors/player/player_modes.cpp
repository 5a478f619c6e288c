// The player's modes: the free mode keyed by the animation playing, the ledge climb and
// drop, the fall, the scripted walk, the ladder, the seizure by enemies (guard, struggle,
// lost, down, hauled), the swarm, the wait, getting up and dying. The throw is with the
// items (player_items.cpp).

#include <algorithm>

#include "game/actors/enemies/enemy.h"
#include "game/actors/objects/script_hooks.h"
#include "game/actors/player/player_math.h"
#include "game/actors/player/player_object.h"

using player_math::IsZeroVector;
using player_math::Length;
using player_math::Normalized;
using player_math::Scale;
using player_math::Sub;

namespace {

// Sound indices for PlayAtPlayer, which sounds them at the player's position.
constexpr int32_t kLandSound = 40;
constexpr int32_t kLadderSound = 35;
constexpr int32_t kStruggleSound = 85;
constexpr int32_t kHaulSound = 101;

}  // namespace

// Seizures are settled before the dispatch because StepGuard and StepHauled read holder_ without a
// null test. A mode with no case, such as kModeDead, does nothing here.
void PlayerObject::StepMode(CameraManager& camera) {
    (void)camera;
    // Cleared on each update; the run animations in StepFree set it again.
    ranThisUpdate_ = false;
    // A seizure needs its enemy: once it is gone (or was never given) the player is free.
    if (holder_ && !holder_->IsEnable())
        Release(true);
    if (HeldBySeizure() && !holder_)
        Release(true);
    switch (mode_) {
        case kModeFree:
            StepFree();
            break;
        case kModeClimb:
            StepClimb();
            break;
        case kModeDrop:
            StepDrop();
            break;
        case kModeFall:
            StepFall();
            break;
        case kModeWalkTo:
            StepWalkTo();
            break;
        case kModeLadder:
            StepLadder();
            break;
        case kModeThrow:
            StepThrow();
            break;
        case kModeGuard:
            StepGuard();
            break;
        case kModeStruggle:
            StepStruggle();
            break;
        case kModeLost:
            StepLost();
            break;
        case kModeDown:
            StepDown();
            break;
        // Nothing ends the get-up by hand: its queued follow-ups run until FollowUp reaches an
        // idle animation.
        case kModeGetUp:
            if (player_anim::IsIdle(animeIndex_))
                mode_ = kModeFree;
            break;
        case kModeSwarm:
            StepSwarm();
            break;
        case kModeWait:
            StepWait();
            break;
        case kModeHauled:
            StepHauled();
            break;
        case kModeDying:
            StepDying();
            break;
        default:
            break;
    }
}

// The animation playing is the state. PlayAnimeIndex switches at once, while Queue names what
// FollowUp starts on the last frame, so the choice may change until then. Each case also picks a
// speed, turned into velocity at the end.
void PlayerObject::StepFree() {
    const bool moving = !IsZeroVector(moveVector_);
    // Standing up needs more than 15 units between the feet and the lowest ceiling of the last
    // move: with feet at 0, a ceiling at 15 keeps the player crouched and one at 16 does not.
    if (crouched_ && ceiling_ - position_.y > 15.0f &&
        (!crouchWanted_ || !grounded_ || (runHeld_ && moving))) {
        crouched_ = false;
    }
    if (crouched_)
        runHeld_ = false;
    // Starting a run is refused while exhausted, but a run under way ends on stamina below 1, so
    // the two conditions differ.
    const bool runAllowed = runHeld_ && !exhausted_;
    const bool stopRunning = !runHeld_ || !moving || turning_ || stamina_ < 1;
    // A runFactor_ of 0 gives 0.6 a frame, 0.5 gives 0.8 and 1 gives 1.0.
    const float runSpeed = 0.6f + 0.4f * runFactor_;
    const int32_t i = animeIndex_;
    float speed = 0.0f;
    bool keepHorizontal = false;
    switch (i) {
        case 0:
        // The higher index of a pair is the alert variant. Calls pass the plain index and
        // PlayAnimeIndex shifts it; 121 itself is outside the shifted range, so it is not shifted
        // twice.
        case 121:
            if (!moving && crouchWanted_) {
                crouched_ = true;
                PlayAnimeIndex(42);
            } else if (!moving && lightPressed_ && !lampDisabled_) {
                PlayAnimeIndex(lampOn_ ? 56 : 55);
            } else if (!moving && i == 0 && alert_) {
                // Turning is tested before moving: the facing flips when 52 ends, and walking off
                // earlier would go the old way.
                PlayAnimeIndex(121);
            } else if (turning_) {
                PlayAnimeIndex(52);
            } else if (moving) {
                PlayAnimeIndex(3);
            }
            break;
        case 3:
        case 124:
            speed = 0.15f;
            if (runAllowed)
                Queue(8);
            else if (!moving)
                Queue(4);
            else
                Queue(1);
            break;
        case 1:
        case 2:
        case 122:
        case 123: {
            speed = 0.3f;
            // The two steps of the walk leave by different animations: the first stops through 5
            // and runs through 9, the second through 4 and 8. With nothing queued here, the
            // follow-up set by PlayAnimeIndex stands.
            const bool first = i == 1 || i == 122;
            if (!moving || turning_)
                Queue(first ? 5 : 4);
            else if (runAllowed)
                Queue(first ? 9 : 8);
            if (lightPressed_ && !lampDisabled_)
                SwitchLampAtOnce();
            break;
        }
        case 8:
        case 9:
        case 129:
        case 130: {
            speed = 0.3f;
            const bool first = i == 8 || i == 129;
            if (stopRunning)
                Queue(first ? 10 : 11);
            else
                Queue(first ? 6 : 7);
            break;
        }
        case 6:
        case 7:
        case 127:
        case 128: {
            speed = runSpeed;
            ranThisUpdate_ = true;
            // The run alternates between 6 and 7, and each has its own stop: 6 leads to 11, 7 to
            // 10.
            const bool first = i == 6 || i == 127;
            if (stopRunning)
                Queue(first ? 11 : 10);
            else
                Queue(first ? 7 : 6);
            if (lightPressed_ && !lampDisabled_)
                SwitchLampAtOnce();
            break;
        }
        case 10:
        case 11:
        case 131:
        case 132: {
            // The stopping slide keeps the horizontal velocity left by the last update instead of
            // taking one from speed.
            keepHorizontal = true;
            const bool first = i == 10 || i == 131;
            if (!moving || turning_)
                Queue(first ? 4 : 5);
            else
                Queue(first ? 1 : 2);
            break;
        }
        case 41:
            // A lock clears crouched_, yet the stand-up waits until the lock is lifted.
            if (!crouched_ && !controlLock_)
                PlayAnimeIndex(43);
            else if (turning_)
                PlayAnimeIndex(51);
            else if (moving)
                PlayAnimeIndex(46);
            else if (lightPressed_ && !lampDisabled_)
                PlayAnimeIndex(lampOn_ ? 50 : 49);
            break;
        case 46:
            speed = 0.2f;
            Queue(!crouched_ || !moving ? 47 : 44);
            break;
        case 44:
        case 45:
            speed = 0.2f;
            if (!crouched_ || !moving)
                Queue(i == 44 ? 48 : 47);
            break;
        case 85:
            // The stumble slows to a halt: halfway through the animation the speed is half of
            // runSpeed.
            speed = runSpeed * (1.0f - FrameRatio());
            break;
        case 88:
            speed = runSpeed;
            break;
        case 90:
        case 91:
        case 92:
            speed = runSpeed;
            if (i == 92 && exhausted_)
                Queue(2);
            break;
        default:
            break;
    }
    // A lock stops horizontal motion only; gravity and the move below still run, so a locked
    // player in the air comes down.
    if (controlLock_) {
        velocity_.x = velocity_.z = 0.0f;
    } else if (!keepHorizontal) {
        // The speed goes along the facing, not along moveVector_, so a requested turn has no
        // effect on the motion until SetDir runs.
        velocity_.x = facingVector_.x * speed;
        velocity_.z = facingVector_.z * speed;
    }
    velocity_.y -= kGravity;
    MoveWithCollision();
}

// Used while walking or running, where the lamp animations 55 and 56 would break the stride. The
// parts are shown after SetLight so that they follow the lamp's resulting state.
void PlayerObject::SwitchLampAtOnce() {
    SetLight(!lampOn_);
    ShowLightParts(!lampOn_, lampOn_);
}

// Driven by the animation: 12 rises, 15 hangs, and idle means the climb-out is over. Other
// indices, such as the 13 SetMode starts with, just play on.
void PlayerObject::StepClimb() {
    switch (animeIndex_) {
        case 12:
            position_.y += 0.8f;
            grounded_ = false;
            shadowShown_ = false;
            position_.x += facing_ ? -0.2f : 0.2f;
            // The body stops 15 below the ledge point. For a ledge at 40 and a start at 0 that is
            // 25, passed on the 32nd frame at 0.8 each; the snap removes the overshoot and the
            // sideways error.
            if (position_.y >= modeTarget_.y - 15.0f) {
                position_ = {modeTarget_.x, modeTarget_.y - 15.0f, modeTarget_.z};
                PlayAnimeIndex(15);
            }
            break;
        case 15:
            // The hang lasts until a direction is given: away from the ledge lets go, towards it
            // climbs out.
            if (IsZeroVector(moveVector_))
                break;
            if (turning_) {
                // Backing off comes first, so the floor is looked up where the player will really
                // fall. With the hang at 10 and a floor at 0, the result is 0 and not -5.
                position_ = Sub(position_, Scale(facingVector_, 2.5f));
                // Below a low ledge the hang is less than 15 above the floor: letting go
                // ends on that floor, not under it.
                const float floor = GroundBelow(position_);
                position_.y = std::max(position_.y - 15.0f, floor);
                velocity_.x = velocity_.z = 0.0f;
                PlayAnimeIndex(16);
                mode_ = kModeFall;
            } else {
                PlayAnimeIndex(14);
            }
            break;
        case 0:
        case 121:
            // The climb-out animation has lifted the body onto the ledge: the feet go to the
            // ledge point itself, so the next move finds the upper path under them (from 15
            // below it only the lower path, or none, could be found).
            position_ = modeTarget_;
            shadowShown_ = true;
            velocity_ = {0.0f, 0.0f, 0.0f};
            grounded_ = true;
            pathIndex = -1;
            mode_ = kModeFree;
            walkSpeed_ = 0.0f;
            break;
        default:
            break;
    }
}

void PlayerObject::StepDrop() {
    if (animeIndex_ == 17) {
        // Closes 5 percent of the remaining distance a frame, 10 to 9.5 to 9.025, and so never
        // quite arrives; the step for 16 sets the exact point.
        position_.x += (modeTarget_.x - position_.x) * 0.05f;
        position_.z += (modeTarget_.z - position_.z) * 0.05f;
    } else if (animeIndex_ == 16) {
        position_.x = modeTarget_.x;
        position_.z = modeTarget_.z;
        // Starts below the edge and without a path cell, so the fall does not continue on the path
        // just left.
        position_.y -= 5.0f;
        velocity_.x = velocity_.z = 0.0f;
        shadowShown_ = false;
        grounded_ = false;
        pathIndex = -1;
        mode_ = kModeFall;
    }
}

// grounded_ is updated by the move itself, so it is tested afterwards. Landing returns to the free
// mode at once, but 18 has no case in StepFree, which holds the player still until it ends.
void PlayerObject::StepFall() {
    velocity_.y -= kGravity;
    MoveWithCollision();
    if (!grounded_)
        return;
    PlayAtPlayer(kLandSound);
    shadowShown_ = true;
    PlayAnimeIndex(18);
    mode_ = kModeFree;
    walkSpeed_ = 0.0f;
}

void PlayerObject::StepWalkTo() {
    const Vector3 d = Sub(modeTarget_, position_);
    const float length = Length(d);
    // A speed of 0 or less would never arrive (or walk away): it places at once.
    if (walkSpeed_ > 0.0f && length > walkSpeed_) {
        const Vector3 step = Scale(d, walkSpeed_ / length);
        position_ = player_math::Add(position_, step);
        velocity_ = step;
        ladderCounter_ += 2;
        return;
    }
    position_ = modeTarget_;
    // The walk passed over the collision code, so the path cell has to be found again at the
    // target.
    LookUpCell();
    velocity_ = {0.0f, 0.0f, 0.0f};
    mode_ = kModeFree;
    walkSpeed_ = 0.0f;
    ladderCounter_ = 0;
    grounded_ = true;
    ledgeRecord_ = -1;
}

void PlayerObject::StepLadder() {
    velocity_.x = velocity_.z = 0.0f;
    velocity_.y = 0.3f * verticalInput_;
    const int32_t before = ladderCounter_;
    if (verticalInput_ > 0.0f)
        ladderCounter_ += 2;
    else if (verticalInput_ < 0.0f)
        ladderCounter_ = ((ladderCounter_ - 2) % 64 + 64) % 64;
    // Sounds when the counter enters another block of 32, as from 30 to 32, which is 16 frames of
    // steady climbing.
    if (before / 32 != ladderCounter_ / 32)
        PlayAtPlayer(kLadderSound);
    MoveAlongPath();
}

// Turns at once, without the turning animation StepGuard uses. A holder at x 4 and a player at x
// 10 give facing_ true.
void PlayerObject::FaceHolder() {
    if (!holder_)
        return;
    const bool towards = position_.x - holder_->Position().x >= 0.0f;
    if (facing_ != towards)
        SetDir(towards);
}

void PlayerObject::CountStrugglePress() {
    // Capped at the target, so a late press cannot push the count past it.
    strugglePresses_ = std::min(strugglePresses_ + 1, struggleTarget_);
    pressFlash_ = 5;
    PlayAtPlayer(kStruggleSound);
}

void PlayerObject::StepGuard() {
    const Vector3 h = holder_->Position();
    // A turn under way is left alone; FollowUp flips the facing when 52 ends.
    if (animeIndex_ != 52) {
        const bool towards = position_.x - h.x >= 0.0f;
        if (facing_ != towards && holdKind_ != EnemyObject::kDog) {
            PlayAnimeIndex(52);
        } else if (animeIndex_ != 64 && animeIndex_ != 73) {
            // The dog plays the player's animations itself; only the giant and the hood
            // raise the guard.
            if (holdKind_ == EnemyObject::kGiant)
                PlayAnimeIndex(64);
            else if (holdKind_ == EnemyObject::kHood)
                PlayAnimeIndex(73);
        }
    }
    // Giant and hood have replaced 68 just above, so this exit serves holds that raise no guard
    // here, such as the dog's. The rest of the step still runs.
    if (animeIndex_ == 68) {
        mode_ = kModeFree;
        PlayAnimeIndex(70);
    }
    // Saved because the push below overwrites the vertical speed.
    const float fall = velocity_.y;
    if (holdKind_ != EnemyObject::kDog) {
        const Vector3 away{position_.x - h.x, 0.0f, position_.z - h.z};
        // With a range of 5 and a distance of 3 the push lasts two frames. At exactly the holder's
        // spot the direction is zero and nothing moves.
        if (Length(away) < holder_->GetGrabRange()) {
            // Out of the grip one unit a frame, as a move of its own.
            velocity_ = Normalized(away);
            MoveWithCollision();
        }
    }
    velocity_ = {0.0f, grounded_ ? 0.0f : fall, 0.0f};
    velocity_.y -= kGravity;
    MoveWithCollision();
}

void PlayerObject::StepStruggle() {
    // Counted before the comparison, so the deciding press frees the player in the same update.
    if (strugglePressed_)
        CountStrugglePress();
    FaceHolder();
    if (strugglePresses_ < struggleTarget_)
        return;
    StartStruggle(0, kPromptWon);
    PlayAnimeIndex(holdKind_ == EnemyObject::kGiant ? 65 : 74);
    mode_ = kModeFree;
}

// Slides backwards during 67 or 76, then opens the second struggle once the player lies in 68 or
// 77.
void PlayerObject::StepLost() {
    const int32_t i = animeIndex_;
    if (i == 68 || i == 77) {
        mode_ = kModeDown;
        StartStruggle(DownStruggleTarget(), kPromptRunning);
        velocity_ = {0.0f, 0.0f, 0.0f};
    } else if (i == 67 || i == 76) {
        velocity_ = {facingVector_.x * -0.3f, 0.0f, facingVector_.z * -0.3f};
        MoveWithCollision();
    }
}

void PlayerObject::StepDown() {
    // Winning does not change the mode. It sets target and presses to 0, which ResolveFinish reads
    // as won because 0 is not below 0.
    if (strugglePresses_ < struggleTarget_ && strugglePressed_) {
        CountStrugglePress();
        if (strugglePresses_ >= struggleTarget_)
            StartStruggle(0, kPromptWon);
    }
    velocity_ = {facingVector_.x * -0.01f, 0.0f, facingVector_.z * -0.01f};
    MoveWithCollision();
}

void PlayerObject::StepSwarm() {
    if (swarmCountdown_ > 0)
        --swarmCountdown_;
    const bool over = swarmCountdown_ < 1;
    // Once the countdown has run out the struggle ends; asked for again while a script
    // animation kept the first request from being written.
    if (over && animeIndex_ != 83 && queuedIndex_ != 83 && !player_anim::IsIdle(animeIndex_))
        Queue(83);
    velocity_ = Scale(facingVector_, -0.2f);
    MoveWithCollision();
    // The swarm ends back at idle after its countdown: a player caught standing idle is
    // still in the idle animation when the swarm starts, and leaving on that would let the
    // queued struggle play later in the free mode, where nothing ends its loop.
    if (over && player_anim::IsIdle(animeIndex_))
        mode_ = kModeFree;
}

void PlayerObject::StepWait() {
    velocity_ = {0.0f, 0.0f, 0.0f};
    // The name comes from SetTriggerEvent. Examine ignores this mode, so a press here does not
    // also start an object's event.
    if (examinePressed_ && triggerName_[0] != '\0' && links_.hooks)
        links_.hooks->Call(triggerName_, {});
}

void PlayerObject::StepHauled() {
    if (animeIndex_ == 114) {
        if (CurrentFrame() == 1) {
            FaceHolder();
            const int32_t n = FrameCountNow();
            const float dz = position_.z - holder_->Position().z;
            velocity_.x = 0.0f;
            // Spreads the depth gap over the animation: 6 units in 30 frames make 0.2 a frame
            // towards the holder.
            velocity_.z = n > 0 ? -dz / float(n) : 0.0f;
            PlayAtPlayer(kHaulSound);
        }
        position_.z += velocity_.z;
    } else if (animeIndex_ == 113) {
        position_.z = holder_->Position().z;
    }
    if (player_anim::IsIdle(animeIndex_))
        mode_ = kModeFree;
}

void PlayerObject::StepDying() {
    const int32_t f = CurrentFrame();
    const int32_t n = FrameCountNow();
    // With 30 frames, 71 ends in death at frame 10 and 80 at frame 15; kModeDead then stops the
    // stepping.
    if ((animeIndex_ == 71 && f >= n / 3) || (animeIndex_ == 80 && f >= n / 2))
        mode_ = kModeDead;
}
