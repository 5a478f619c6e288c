/*
 * Drives a perched bird whose drawn place is worked out apart from position_. Update follows one
 * course at a time: scripted flight, departure after a hit, cooldown with rising alarm_, or
 * watching for the player while alarm_ fades. DrawBody then has DrawPoint and Mirrored turn the
 * counters into a place and a direction, so fluttering about the player leaves position_ alone,
 * while the departure really moves it.
 */
#include "game/actors/enemies/crow.h"

#include <algorithm>
#include <cmath>

#include "game/actors/enemies/enemy_manager.h"
#include "game/actors/enemies/enemy_target.h"
#include "game/field/action_field.h"
#include "game/field/camera.h"
#include "runtime/trig.h"

namespace {

constexpr float kPi = 3.14159265f;

float Sin(float radians) {
    return TableSin(RadiansToTableSteps(radians));
}

float Cos(float radians) {
    return TableCos(RadiansToTableSteps(radians));
}

}  // namespace

void EnemyCrowObject::Setup(EnemyObjectManager& manager) {
    EnemyObject::Setup(manager);
    state_ = cooldown_ = flapCounter_ = flightCounter_ = 0;
    alarm_ = 0.0f;
    flying_ = hit_ = false;
    shadowSize_ = 0.0f;
    AttachSprite(kProject);
    PlayAnime("0000_idle", 0);
}

void EnemyCrowObject::Damage() {
    // A second hit would turn the crow round again. At rest it faces the player, so a single turn
    // sends it away: with the player on the left, facing_ goes from true to false and x then grows
    // by 0.8 per update.
    if (hit_)
        return;
    PlayAnime("0100_fly", 0);
    hit_ = flying_ = true;
    SetDir(!facing_);
}

bool EnemyCrowObject::CanBeDamaged(const EffectObject& effect) const {
    (void)effect;
    return !hit_ && state_ != kScriptedFlight;
}

void EnemyCrowObject::SetState(int32_t state) {
    state_ = state;
    if (state == kScriptedFlight) {
        PlayAnime("0100_fly", 0);
        flying_ = true;
    }
}

void EnemyCrowObject::Startle() {
    EnemyTarget& player = *Player();
    const float d = player.Position().x - position_.x;
    player.StartSwarm(d > 0.0f);
    player.Damage(kDamage);
    PlayAnime("0100_fly", 0);
    cooldown_ = kCooldown;
    flying_ = true;
}

void EnemyCrowObject::Update(DrawList& drawList, CameraManager& camera) {
    EnemyObject::Update(drawList, camera);
    AnimationAssistant::Update(position_, &camera, Field() ? Field()->FootstepKind() : -1);
    if (state_ != kScriptedFlight) {
        if (hit_) {
            position_.x += facing_ ? -0.8f : 0.8f;
            position_.y += 0.4f;
            position_.z += 0.2f;
            ++flightCounter_;
            if (flightCounter_ == 1)
                camera.PlaySound3D(kTakeOffSound, position_);
            // Equality makes the hook run once, after a path of 48 in x, 24 in y and 12 in z.
            if (flightCounter_ == kFlightUpdates)
                RunHook0();
        } else if (cooldown_ < 1) {
            if (EnemyTarget* player = Player()) {
                const float d = player->Position().x - position_.x;
                if (alarm_ > 0.0f) {
                    alarm_ = std::max(alarm_ - 0.02f, 0.0f);
                    if (alarm_ == 0.0f) {
                        flapCounter_ = 0;
                        flying_ = false;
                        PlayAnime("0000_idle", 0);
                    }
                }
                if (alarm_ == 0.0f)
                    SetDir(d < 0.0f);
                if (std::fabs(d) < kStartleRange) {
                    Startle();
                    camera.PlaySound3D(kFlapSound, position_);
                    CallScript(hookNames_[2]);
                }
            }
        } else {
            --cooldown_;
            alarm_ = std::min(alarm_ + 0.05f, 1.0f);
        }
    } else {
        // Holding the counter at 60 before the increment below leaves it at 61, no multiple of 20,
        // so the flap sound stops when the arc is done.
        flapCounter_ = std::min(flapCounter_, 60);
    }
    if (flying_) {
        ++flapCounter_;
        if (flapCounter_ % 20 == 0)
            camera.PlaySound3D(kFlapSound, position_);
    }
    AdvanceSprite();
    drawList.Add(&node_);
}

Vector3 EnemyCrowObject::DrawPoint() const {
    if (state_ == kScriptedFlight) {
        // The arc dips: with facing_ set it starts at +20 in x and 40 above position_, meets
        // position_ in x and y at count 30, and ends at -20 and 40 above at count 60.
        const float e = float(flapCounter_) / 60.0f * kPi;
        return {position_.x + Cos(e) * (facing_ ? 20.0f : -20.0f),
                position_.y + 40.0f - 40.0f * Sin(e), position_.z - 2.0f};
    }
    EnemyTarget* player = Player();
    if (!player)
        return position_;
    const Vector3 p = player->Position();
    // alarm_ is the blend weight: at 0 the result is position_ itself, at 1 a point 10 above the
    // player's position and 5 to one side, with a wobble that fades along with it.
    const float t = alarm_;
    const float l = float(flapCounter_) / 60.0f * kPi;
    return {2.0f * Sin(3.0f * l + 0.4f * kPi) * t + (1.0f - t) * position_.x +
                (p.x + (facing_ ? 5.0f : -5.0f)) * t,
            3.0f * t * Cos(5.0f * l) + (1.0f - t) * position_.y + (p.y + 10.0f) * t,
            (1.0f - t) * position_.z + p.z * t - 2.0f * t};
}

bool EnemyCrowObject::Mirrored() const {
    return (cooldown_ == 0 && alarm_ > 0.0f) ? !facing_ : facing_;
}

void EnemyCrowObject::DrawBody(RenderContext& context, CameraManager& camera) {
    float c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = colour_[i] * light_[i];
    DrawSprite(context, camera, DrawPoint(), c, Mirrored(), 0.2f);
}
