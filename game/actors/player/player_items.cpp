// What runs beside the player's movement: using and throwing items, the lamp and its
// battery, stamina and the run factor, the condition with the displayed hit points, and the
// sounds tied to animation frames.

#include <algorithm>

#include "game/actors/effects/effect_object_manager.h"
#include "game/actors/player/player_frame_sounds.h"
#include "game/actors/player/player_math.h"
#include "game/actors/player/player_object.h"
#include "game/field/action_field.h"
#include "game/field/camera.h"
#include "runtime/random.h"

namespace {

constexpr int32_t kLampSound = 64;
constexpr int32_t kHealSound = 83;
constexpr int32_t kRechargeSound = 82;
constexpr int32_t kRestoreSound = 93;

constexpr int32_t kItemStone = 0;
constexpr int32_t kItemBottle = 1;
constexpr int32_t kItemHeal = 2;
constexpr int32_t kItemBattery = 3;
constexpr int32_t kItemBall = 4;

constexpr const char* kUnlitParts[3] = {"l_ude_1", "l_ude_2", "l_te"};
constexpr const char* kLitParts[3] = {"l_ude_1_light", "l_ude_2_light", "l_te_light"};

// The poses that show the unlit parts even while the lamp is on, including -1 for no animation.
// The lamp switching animations 49, 50, 55 and 56 are absent because UpdateLightParts handles them
// before it asks.
bool HidesLamp(int32_t index) {
    return index == -1 || (index >= 12 && index <= 18) || (index >= 31 && index <= 40) ||
           (index >= 59 && index <= 80) || index == 111 || index == 112;
}

// Indexes 42 and 43, the ways into and out of the crouch, do not count, so stamina recovers at the
// slower rate during them.
bool IsCrouchIndex(int32_t index) {
    return index == 41 || (index >= 44 && index <= 51);
}

}  // namespace

// --- Items ---

void PlayerObject::UseItem() {
    if (mode_ != kModeFree || !links_.itemMenu)
        return;
    const int32_t slot = links_.itemMenu->SelectedSlot();
    if (slot < 0)
        return;
    switch (links_.itemMenu->ItemInSlot(slot)) {
        case kItemStone:
        case kItemBottle:
        case kItemBall:
            // Only the slot is remembered here. The item stays in it until ReleaseThrownItem, so a
            // throw that falls back to idle with the item still in hand costs nothing.
            throwSlot_ = slot;
            mode_ = kModeThrow;
            PlayAnimeIndex(60);
            break;
        case kItemHeal:
            hitPoints_ = maxHitPoints_;
            conditionKind_ = kConditionHealed;
            conditionTimer_ = 0;
            conditionDuration_ = 60;
            PlayAnimeIndex(111);
            PlayFlat(kHealSound);
            // Healing and recharging use the item up at once, without waiting for the animation
            // and even when the value was already full.
            links_.itemMenu->TakeSlot(slot);
            break;
        case kItemBattery:
            battery_ = kFullBattery;
            conditionKind_ = kConditionRecharged;
            conditionTimer_ = 0;
            conditionDuration_ = 60;
            PlayAnimeIndex(112);
            PlayFlat(kRechargeSound);
            links_.itemMenu->TakeSlot(slot);
            break;
        default:
            break;
    }
}

// Follows the chain 60, 59, 61, idle. During 59 the item is created and then kept at the hand;
// during 61 it stays there until the "item" part is hidden, which is the moment of release. Idle,
// in either form, ends the throw mode.
void PlayerObject::StepThrow() {
    bool itemVisible = false;
    const Vector3 handPoint = PartPoint("item", &itemVisible);
    if (animeIndex_ == 60 && turning_)
        SetDir(!facing_);
    if (animeIndex_ == 59) {
        // While the pool or the object list gives no item, this tries again on each update of
        // animation 59.
        if (!thrown_)
            SpawnThrownItemAt(handPoint);
        else
            HoldThrownItem(handPoint);
    } else if (animeIndex_ == 61 && thrown_) {
        if (itemVisible) {
            HoldThrownItem(handPoint);
        } else {
            // The flight starts at the player's own x, with only height and depth from the hand,
            // however far the pose reaches.
            thrown_->position = {position_.x, handPoint.y, handPoint.z};
            ReleaseThrownItem();
        }
    } else if (player_anim::IsIdle(animeIndex_)) {
        if (thrown_) {
            // An item still held here was never released. It is switched off before the pointer is
            // dropped, or it would stay enabled with nobody moving it.
            thrown_->SetEnable(false);
            thrown_ = nullptr;
        }
        mode_ = kModeFree;
    }
}

void PlayerObject::SpawnThrownItem() {
    bool visible = false;
    SpawnThrownItemAt(PartPoint("item", &visible));
}

void PlayerObject::SpawnThrownItemAt(const Vector3& hand) {
    if (!links_.effects)
        return;
    // Under the control lock the item is a ball whatever the slots hold, and ReleaseThrownItem
    // takes nothing from them. An id other than the three below leaves look and item number as
    // Allocate gave them.
    int32_t id = kItemBall;
    if (!controlLock_)
        id = links_.itemMenu ? links_.itemMenu->ItemInSlot(throwSlot_) : -1;
    EffectObject* item = links_.effects->Allocate();
    if (!item)
        return;
    item->scale = {1.0f, 1.0f, 1.0f};
    item->position = hand;
    if (id == kItemStone) {
        item->look = 0;
        item->itemNumber = EffectObject::kItemShatters;
    } else if (id == kItemBottle) {
        item->look = 1;
        item->itemNumber = EffectObject::kItemVanishes;
    } else if (id == kItemBall) {
        item->look = 4;
        item->itemNumber = EffectObject::kItemBounces;
    }
    // One the object list refuses is switched off by the pool at once: nothing is held then.
    if (links_.effects->Add(item))
        thrown_ = item;
}

void PlayerObject::HoldThrownItem(const Vector3& hand) {
    // Refilling the life on each held update keeps the time in the hand from shortening the
    // flight. Callers check thrown_ first, since it is used here without a test.
    thrown_->life = thrown_->fullLife = EffectObject::kDefaultLife;
    thrown_->position = hand;
}

void PlayerObject::ReleaseThrownItem() {
    if (!thrown_)
        return;
    CRandBase& random = links_.random ? *links_.random : GetRandom();
    // The factor is 2 to the power of -24. The shift leaves 24 bits of a 32-bit draw, which a
    // float holds exactly, so r runs from 0 to just below 1: a draw of 0x80000000 gives 0.5, a
    // start rotation of half a turn.
    const float r = float(random.GenRand() >> 8) * 5.9604645e-8f;
    thrown_->velocity = {facing_ ? -1.5f : 1.5f, 0.5f, 0.0f};
    thrown_->gravity = -0.05f;
    thrown_->rotation = {0.0f, 0.0f, 2.0f * 3.14159265f * r};
    thrown_->spin = {0.0f, 0.0f, 0.4f};
    thrown_->collides = true;
    thrown_->hitsEnemies = !controlLock_;
    thrown_->wallBounce = true;
    // From here the item moves on its own. The empty pointer also makes StepThrow skip the rest of
    // animation 61, so the item is released once.
    thrown_ = nullptr;
    if (!controlLock_ && links_.itemMenu)
        links_.itemMenu->TakeSlot(throwSlot_);
}

// --- Lamp ---

void PlayerObject::SetLight(bool on) {
    // Compared before lampOn_ is overwritten, so the click comes only on a real change. With an
    // empty battery the switch still moves, but silently.
    if (on != lampOn_ && battery_ > 0)
        PlayAtPlayer(kLampSound);
    lampOn_ = on;
    lampShown_ = on;
}

void PlayerObject::ShowLightParts(bool unlitShown, bool litShown) {
    if (!sprite_)
        return;
    // Every part shows as its key frames say: only the six lamp parts are ever overridden,
    // and each is set again here.
    for (const char* part : kUnlitParts)
        sprite_->ShowPart(part, unlitShown);
    for (const char* part : kLitParts)
        sprite_->ShowPart(part, litShown);
}

void PlayerObject::UpdateLightParts() {
    const int32_t i = animeIndex_;
    // The switching animations enable both sets and leave the choice to their key frames.
    // lampShown_ is not touched here; UpdateLight sets it once the "light" part has changed.
    if (i == 55 || i == 56 || i == 49 || i == 50) {
        ShowLightParts(true, true);
    } else if (lampCarried_ && !HidesLamp(i)) {
        ShowLightParts(!lampOn_, lampOn_);
        lampShown_ = lampOn_;
    } else {
        // lampOn_ keeps its value, so a lamp that was on shows lit again when the pose that hid it
        // ends.
        ShowLightParts(true, false);
        lampShown_ = false;
    }
}

void PlayerObject::UpdateLight() {
    bool partVisible = false;
    const Vector3 lampPoint = PartPoint("light", &partVisible);
    const int32_t i = animeIndex_;
    bool lampOn = lampOn_;
    bool decided = false;
    // Switching on takes effect when the "light" part appears, switching off when it disappears,
    // not at the start of the animation. Later updates of the same animation find lampOn_ already
    // equal, so the click is not repeated.
    if ((i == 55 || i == 49) && partVisible) {
        lampOn = true;
        decided = true;
    } else if ((i == 56 || i == 50) && !partVisible) {
        lampOn = false;
        decided = true;
    }
    if (decided) {
        if (lampOn != lampOn_ && battery_ > 0)
            PlayAtPlayer(kLampSound);
        lampOn_ = lampOn;
        lampShown_ = lampOn;
    }
    lampPosition_ = lampPoint;
    // The brightness moves a tenth per update, about ten updates from dark to full. An empty
    // battery fades it out in the same way although lampOn_ stays true.
    if (lampOn_ && battery_ >= 1)
        lampIntensity_ = std::min(lampIntensity_ + 0.1f, 1.0f);
    else
        lampIntensity_ = std::max(lampIntensity_ - 0.1f, 0.0f);
    if (!lampShown_) {
        // The swing stays within -1 and 1; while the lamp is not shown it sinks towards -1.
        lampSwing_ = std::max(lampSwing_ - 0.1f, -1.0f);
    } else {
        const float ratio = FrameRatio();
        // The values join up along the animation chain: 20 rises from 0 to 1, its follow-up 19
        // holds 1, and 21 falls back to 0. Animations 23, 22 and 24 do the same on the negative
        // side.
        switch (i) {
            case 51:
            case 52:
            case 20:
                lampSwing_ = ratio;
                break;
            case 21:
                lampSwing_ = 1.0f - ratio;
                break;
            case 23:
                lampSwing_ = -ratio;
                break;
            case 24:
                lampSwing_ = -(1.0f - ratio);
                break;
            case 19:
            case 25:
            case 26:
            case 27:
                lampSwing_ = 1.0f;
                break;
            case 22:
            case 54:
            case 58:
                lampSwing_ = -1.0f;
                break;
            default:
                // Outside these poses the swing returns to 0: a positive value drops at once, a
                // negative one climbs, as in -0.25, -0.15, -0.05, 0.
                if (i >= 28 && i <= 40)
                    lampSwing_ = -1.0f;
                else
                    lampSwing_ = lampSwing_ > 0.0f ? 0.0f : std::min(lampSwing_ + 0.1f, 0.0f);
                break;
        }
    }
    lampDirection_ = facing_ ? Vector3{-1.0f, 0.0f, 0.0f} : Vector3{1.0f, 0.0f, 0.0f};
}

void PlayerObject::UpdateBattery() {
    // The drain follows the switch and not the visible light, so a lit lamp uses charge even in a
    // pose that hides it.
    if (lampOn_ && !controlLock_)
        battery_ = std::max(battery_ - 1, 0);
}

void PlayerObject::RestoreAll() {
    // Stamina is not set here. Its cap follows the hit points, so RecoverStamina can fill it again
    // over the next updates.
    hitPoints_ = maxHitPoints_;
    battery_ = kFullBattery;
    conditionKind_ = kConditionRestored;
    conditionTimer_ = 0;
    conditionDuration_ = 60;
    PlayFlat(kRestoreSound);
}

// --- Stamina and condition ---

void PlayerObject::UpdateStamina() {
    // ranThisUpdate_ must be settled before this call. The factor needs about twenty running
    // updates to reach 1, and one update without running puts it back to 0.
    if (!ranThisUpdate_) {
        runFactor_ = 0.0f;
        RecoverStamina();
        return;
    }
    runFactor_ = std::min(runFactor_ + 0.05f, 1.0f);
    // Running without the alert costs nothing and even recovers stamina. With it, nothing
    // recovers, and 10 are lost per update while run is held.
    if (!alert_) {
        RecoverStamina();
        return;
    }
    if (runHeld_)
        stamina_ = std::max(stamina_ - 10, 0);
    // The exhausted_ test lets this happen once per exhaustion; otherwise the timer would restart
    // on every update spent at zero.
    if (stamina_ == 0 && !exhausted_) {
        exhausted_ = true;
        conditionKind_ = kConditionExhausted;
        conditionTimer_ = 0;
        conditionDuration_ = kExhaustedDuration;
    }
}

void PlayerObject::RecoverStamina() {
    // Stamina can only fill to the share of hit points left: 50 of 100 allow half of kFullStamina.
    // The product is formed in 64 bits so that it cannot overflow, and a maximum of zero gives a
    // cap of 0 instead of a division by zero.
    const int32_t cap =
        maxHitPoints_ > 0 ? int32_t(int64_t(hitPoints_) * kFullStamina / maxHitPoints_) : 0;
    const int32_t step = IsCrouchIndex(animeIndex_) ? 10 : 5;
    // With a cap of 500 and a step of 5, 498 becomes 500 and ends the exhaustion in the same
    // update.
    if (stamina_ < cap) {
        stamina_ = std::min(stamina_ + step, cap);
        if (stamina_ == cap)
            EndExhaustion();
    } else {
        // Reached at the cap or above it, as after a loss of hit points, when the surplus is cut
        // at once.
        stamina_ = cap;
        EndExhaustion();
    }
}

void PlayerObject::EndExhaustion() {
    // Only an exhaustion ends here; a hurt, heal or recharge showing meanwhile keeps running.
    if (!exhausted_)
        return;
    exhausted_ = false;
    if (conditionKind_ == kConditionExhausted) {
        conditionKind_ = kConditionNone;
        conditionTimer_ = 0;
    }
}

void PlayerObject::UpdateCondition() {
    if (conditionKind_ != kConditionNone) {
        ++conditionTimer_;
        if (conditionTimer_ >= conditionDuration_) {
            conditionTimer_ = 0;
            // A heal or recharge can cover an exhaustion for its 60 updates; if the flag is still
            // set afterwards, exhaustion shows again with a fresh timer. For the same reason an
            // exhaustion that runs out its own time starts over until EndExhaustion clears the
            // flag.
            conditionKind_ = exhausted_ ? kConditionExhausted : kConditionNone;
            conditionDuration_ = exhausted_ ? kExhaustedDuration : 0;
        }
    }
    // The shown value follows the real one by 4 per update and stops exactly on it: from 90 to 97
    // it goes 94, then 97.
    if (displayedHitPoints_ < hitPoints_)
        displayedHitPoints_ = std::min(displayedHitPoints_ + 4, hitPoints_);
    else if (displayedHitPoints_ > hitPoints_)
        displayedHitPoints_ = std::max(displayedHitPoints_ - 4, hitPoints_);
}

// --- Frame sounds ---

void PlayerObject::PlayFrameSounds(CameraManager& camera) {
    (void)camera;
    const float water = links_.field ? links_.field->WaterHeight() : ActionField::kNoWater;
    FrameSoundContext context;
    context.index = animeIndex_;
    context.frame = CurrentFrame();
    context.frameCount = FrameCountNow();
    context.belowWater = position_.y < water;
    context.scriptAnimation = IsPlaying();
    context.controlLock = controlLock_;
    FrameSoundCue cues[kMaxFrameSoundCues];
    const int count = CollectFrameSounds(context, cues);
    for (int k = 0; k < count; ++k) {
        switch (cues[k].kind) {
            case FrameSoundCue::kSound:
                PlayAtPlayer(cues[k].value);
                break;
            case FrameSoundCue::kFootstep:
                if (links_.field)
                    PlayAtPlayer(links_.field->FootstepKind());
                break;
            case FrameSoundCue::kSplash:
                // Splash cues arise only with the feet below the water, so the effect is raised to
                // the surface height instead of the player's own y.
                if (links_.effects)
                    links_.effects->Spawn(cues[k].value, {position_.x, water, position_.z});
                break;
        }
    }
}
