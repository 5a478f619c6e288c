#pragma once

// Drives an actor's one sprite-animation player by animation name: plays an animation with a
// loop count, keeps one queued follow-up, alternates a pair of animations while the actor
// moves, switches to a stop animation once it stands still, reverses the actor's facing when
// the turn animation ends, and plays footsteps at fixed frames of the walking animations.
// The player, the enemies and the field objects derive from it and answer the three facing
// and motion queries.

#include <cstdint>

#include "runtime/matrix.h"

class AnimationPlayer;
class CameraManager;

class AnimationAssistant {
public:
    static constexpr int kNameBytes = 256;
    static constexpr const char* kTurnAnimation = "0900_turn";

    AnimationAssistant() = default;
    virtual ~AnimationAssistant() = default;
    AnimationAssistant(const AnimationAssistant&) = delete;
    AnimationAssistant& operator=(const AnimationAssistant&) = delete;

    // Plays pack/name from its first frame; a loop count of 0 or more is set on the player.
    // Without a player or a name it only clears the playing flag.
    virtual void PlayAnime(const char* name, int32_t loop);
    // Queues a follow-up; an empty name cancels the queued one.
    virtual void PlayAnimeNext(const char* name, int32_t loop);
    // The alternating pair; an empty name drops the pair.
    virtual void PlayAnimeSwitch(const char* first, const char* second);
    // The stop animations, each set or cleared on its own.
    virtual void PlayAnimeStop(const char* first, const char* second);
    // The current animation's frame count as a signed 16-bit number; 0 without one.
    virtual int32_t GetFrameCount() const;
    virtual const char* GetAnimeName() const { return currentName_; }
    // True while the actor has no scripted move in progress.
    virtual bool IsStopped() const = 0;
    virtual bool GetDir() const = 0;
    virtual void SetDir(bool facing) = 0;

    // One frame: at the end of the animation, the turn flip and the stop, pair or queued
    // animation; then the footsteps (soundIndex -1: none). Returns the playing flag.
    bool Update(const Vector3& position, CameraManager* camera, int32_t soundIndex);

    // The owner attaches its player (not owned) and names the animation pack.
    void SetPlayer(AnimationPlayer* player) { player_ = player; }
    AnimationPlayer* GetPlayer() const { return player_; }
    void SetPackName(const char* pack);
    const char* GetPackName() const { return packName_; }

    bool IsPlaying() const { return playing_; }
    bool IsFootstep() const { return footstep_; }
    bool IsTwoStep() const { return twoStep_; }
    bool IsNextPending() const { return nextPending_; }
    int32_t GetSwitchIndex() const { return switchIndex_; }
    bool IsStopSet(int i) const { return stopSet_[i]; }
    float GetDrawPriority() const { return drawPriority_; }
    void SetDrawPriority(float priority) { drawPriority_ = priority; }

    // Whether a name is one of the footstep animations / the two-step ones.
    static bool IsFootstepName(const char* name);
    static bool IsTwoStepName(const char* name);

private:
    AnimationPlayer* player_ = nullptr;
    char packName_[kNameBytes] = {};
    char currentName_[kNameBytes] = {};
    bool playing_ = false;
    bool footstep_ = false;
    bool twoStep_ = false;
    char nextName_[kNameBytes] = {};
    int32_t nextLoop_ = 0;
    bool nextPending_ = false;
    char switchNames_[2][kNameBytes] = {};
    int32_t switchIndex_ = -1;
    char stopNames_[2][kNameBytes] = {};
    bool stopSet_[2] = {false, false};
    float drawPriority_ = 0.0f;
};
