#pragma once

// What the enemies need of the player character: where it is, its mode and control lock,
// its facing, its animations by table index, its hit points, and the calls of a seizure
// (holder, struggle, finishing blow). The player object answers it; tests drive the enemies
// with a scripted player. Modes and animation indexes are the player's own numbers.

#include <cstdint>

#include "runtime/matrix.h"

class EnemyObject;

class EnemyTarget {
public:
    static constexpr int32_t kModeFree = 0;
    static constexpr int32_t kModeThrow = 10;
    static constexpr int32_t kModeGuard = 11;
    static constexpr int32_t kModeStruggle = 12;
    static constexpr int32_t kModeLost = 13;
    static constexpr int32_t kModeSwarm = 16;
    static constexpr int32_t kModeWait = 17;
    static constexpr int32_t kModeHauled = 18;

    virtual ~EnemyTarget() = default;

    virtual Vector3 Position() const = 0;
    virtual int32_t Mode() const = 0;
    // Written directly, without the mode's entry action.
    virtual void SetMode(int32_t mode) = 0;
    virtual bool ControlLock() const = 0;
    virtual void ClearMenuPending() = 0;
    // True: facing along the path direction.
    virtual bool GetDir() const = 0;
    virtual void SetDir(bool facing) = 0;
    // The bats' and the crow's attack: turns the player (facing), puts it into the swarm mode
    // with its countdown of 60 and, unless a script animation plays, queues animation 82.
    // False when the player would not be swarmed (nothing changed then).
    virtual bool StartSwarm(bool facing) = 0;
    virtual void PlayAnimeIndex(int32_t index) = 0;
    virtual int32_t AnimationIndex() const = 0;
    virtual void Damage(int32_t amount) = 0;
    virtual int32_t HitPoints() const = 0;
    virtual int32_t MaxHitPoints() const = 0;
    // The enemy that holds the player (null: none); the hold kind is the enemy's type.
    virtual void SetGrabber(EnemyObject* enemy) = 0;
    // The enemy is about to be deleted: a player it still holds lets go of it.
    virtual void ForgetHolder(const EnemyObject* enemy) = 0;
    virtual void StopHorizontal() = 0;
    virtual void StartStruggle(int32_t target, int32_t promptState) = 0;
    // An enemy's finishing blow; true when the player dies of it.
    virtual bool ResolveFinish() = 0;
};
