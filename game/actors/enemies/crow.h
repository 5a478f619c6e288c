#pragma once

// A crow (enemy type 3) perched in the room. A player who comes within 15 in x startles it:
// it flutters about the player's head, hurting and swarming the player, then settles again
// while its alarm fades. A thrown item hits it once: it flies off for 60 updates and ends
// with its hook 0. Script state 1 is a scripted flight along an arc.
//
// The crow is drawn with its colour times the room's light, like every other enemy, so that
// it darkens with the room and its colour fades keep their alpha. It cannot be hit during
// the scripted flight: the flight is the script's to finish.

#include "game/actors/enemies/enemy.h"

class EnemyCrowObject : public EnemyObject {
public:
    static constexpr float kStartleRange = 15.0f;
    static constexpr int32_t kCooldown = 60;
    static constexpr int32_t kDamage = 25;
    static constexpr int32_t kFlightUpdates = 60;
    static constexpr int32_t kFlapSound = 72;
    static constexpr int32_t kTakeOffSound = 73;
    static constexpr int32_t kScriptedFlight = 1;
    static constexpr const char* kProject = "ene_050";

    void Setup(EnemyObjectManager& manager) override;
    void Update(DrawList& drawList, CameraManager& camera) override;
    void Damage() override;
    bool CanBeDamaged(const EffectObject& effect) const override;
    void SetState(int32_t state) override;
    void DrawBody(RenderContext& context, CameraManager& camera) override;
    float GetHeight() const override { return 30.0f; }

    // Where the crow is drawn this frame: on the scripted arc, or between its perch and the
    // player's head by its alarm.
    Vector3 DrawPoint() const;
    // The sprite's mirror flag: the facing, inverted while it settles after a startle.
    bool Mirrored() const;

    int32_t State() const { return state_; }
    int32_t Cooldown() const { return cooldown_; }
    float Alarm() const { return alarm_; }
    int32_t FlapCounter() const { return flapCounter_; }
    bool IsFlying() const { return flying_; }
    int32_t FlightCounter() const { return flightCounter_; }
    bool IsHit() const { return hit_; }

private:
    void Startle();

    int32_t state_ = 0;
    int32_t cooldown_ = 0;
    float alarm_ = 0.0f;
    int32_t flapCounter_ = 0;
    bool flying_ = false;
    int32_t flightCounter_ = 0;
    bool hit_ = false;
};
