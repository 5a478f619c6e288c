#pragma once

// The character the user steers through a field. Each frame the in-game screen calls Input
// (before the object update), the object manager calls Update, and the screen calls
// UpdateCondition. The update runs a state machine driven by the mode and, within the free
// mode and the throw, by the index of the animation playing (player_animations.h): walking,
// running, crouching, the lamp, climbing onto and dropping from ledges, ladders, scripted
// walks, throws, being seized by enemies and struggling free, dying. It moves against the
// field's collision paths, examines and triggers field objects, carries a lamp whose battery
// runs down, has hit points, stamina and a condition, and gives the camera its target.
//
// Everything the player reaches outside itself comes through PlayerLinks and may be
// missing: without a field it does not move or look for objects, without a sprite it only
// keeps its animation indexes, without an item menu it uses nothing, without the effect pool
// it throws nothing. The enemies reach it through AsEnemyTarget.
// Indexes, counts and frame counts coming from data are checked before use; a missing
// animation (frame count 0) never divides.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "game/actors/action_object.h"
#include "game/actors/animation_assistant.h"
#include "game/actors/enemies/enemy_target.h"
#include "game/actors/objects/actor_sprite.h"
#include "game/actors/player/player_animations.h"
#include "game/actors/player/player_links.h"
#include "game/field/collision.h"
#include "game/field/draw_list.h"
#include "render/shape.h"
#include "render/texture.h"
#include "render/texture_package.h"

class ActionField;
class CRandBase;
class CommonUi;
class EffectObject;
class EffectObjectManager;
class EnemyObject;
class FieldObject;
class ScriptHooks;
class TlLoaderNode;

struct PlayerLinks {
    // Its paths, placed objects, light, water height and footstep sound.
    ActionField* field = nullptr;
    // Thrown items and splashes.
    EffectObjectManager* effects = nullptr;
    CameraManager* camera = nullptr;
    // The field objects' check and event hooks and the player's own trigger.
    ScriptHooks* hooks = nullptr;
    PlayerItemMenu* itemMenu = nullptr;
    CommonUi* ui = nullptr;
    // Null: the sound tables' PlaySe.
    FlatSoundPlayer* flatSounds = nullptr;
    // Null: the game's generator.
    CRandBase* random = nullptr;
};

// What the HUD draws over the player this frame (computed without GL, drawn by DrawHud).
struct PlayerHudPlan {
    bool icon = false;
    // Cell of the examine-icon sheet (check result - 2), column cell % 4, row cell / 4.
    int32_t iconCell = 0;
    float iconAlpha = 0.0f;
    // Scale of the additive copy while the pulse runs; 0 for none.
    float pulseScale = 0.0f;
    int32_t promptState = 0;
    // State 1: the blinking cell and the gauge; states 2 and 3: the fading caption.
    int32_t promptCell = 0;
    float promptGauge = 0.0f;
    float promptFlashScale = 0.0f;
    float promptAlpha = 0.0f;
};

// What the lamp draws: the beam while it points sideways or away, the glow towards the
// camera.
struct PlayerLampPlan {
    bool drawn = false;
    float beamAlpha = 0.0f;
    float glowAlpha = 0.0f;
    float coreAlpha = 0.0f;
};

class PlayerObject : public CollisionMover, public ActionObjectBase, public AnimationAssistant {
public:
    // Modes (3, 4, 6 and 8 are not used).
    enum Mode : int32_t {
        kModeFree = 0,
        kModeClimb = 1,
        kModeDrop = 2,
        kModeFall = 5,
        kModeWalkTo = 7,
        kModeLadder = 9,
        kModeThrow = 10,
        kModeGuard = 11,
        kModeStruggle = 12,
        kModeLost = 13,
        kModeDown = 14,
        kModeGetUp = 15,
        kModeSwarm = 16,
        kModeWait = 17,
        kModeHauled = 18,
        kModeDying = 19,
        kModeDead = 20,
    };
    enum Condition : int32_t {
        kConditionNone = 0,
        kConditionHurt = 1,
        kConditionExhausted = 2,
        kConditionHealed = 4,
        kConditionRecharged = 8,
        kConditionRestored = 12,
    };
    enum PromptState : int32_t {
        kPromptNone = 0,
        kPromptRunning = 1,
        kPromptWon = 2,
        kPromptLost = 3,
    };

    static constexpr int32_t kMaxHitPoints = 1000;
    static constexpr int32_t kFullBattery = 20000;
    static constexpr int32_t kFullStamina = 1000;
    static constexpr int32_t kExhaustedDuration = 1000000;
    static constexpr int32_t kTriggerNameBytes = 32;
    static constexpr uint32_t kSaveBlockBytes = 11;
    static constexpr float kGravity = 0.1f;
    static constexpr float kRadius = 5.0f;

    class MainDrawNode : public DrawListNode {
    public:
        explicit MainDrawNode(PlayerObject* owner) : owner_(owner) {}
        void Draw(RenderContext& context, CameraManager& camera) override;
        void DrawShadow(RenderContext& context, TextureImage* shadowTexture) override;
        float GetSortKey() const override;

    private:
        PlayerObject* owner_;
    };

    PlayerObject();
    ~PlayerObject() override;

    // --- Resources and life cycle (the in-game screen) ---

    // Stores the links and resets the player (the screen's Load). The resources go through
    // AppendResources into the screen's batch.
    void SetLinks(const PlayerLinks& links);
    const PlayerLinks& Links() const { return links_; }
    // The player's loader nodes in order: the three quads, "common.ctpk" with its five
    // textures and the close node, then spriteProject (the project "character/cha_00.ssbp",
    // made by the sprite module; skipped when null).
    void AppendResources(std::vector<TlLoaderNode*>& batch, TlLoaderNode* spriteProject);
    // SetLinks, then the resource nodes.
    void QueueResources(const PlayerLinks& links, std::vector<TlLoaderNode*>& batch,
                        TlLoaderNode* spriteProject);
    // The start state of a game (the reset of Load).
    void ResetState();
    // Builds the quads, takes the sprite (may be null) and plays the idle animation (the
    // screen's OnLoaded).
    void Initialize(std::unique_ptr<ActorSprite> sprite);
    // Quads, textures and the sprite go (the screen's Unload).
    void ReleaseResources();
    // The field is being replaced: whatever points into it or into the enemies and effects
    // about to go is dropped (object in reach, ledge, holder, a held thrown item).
    void OnFieldReset();
    // The enemy is about to be deleted; when it holds the player, the player is freed.
    void ForgetHolder(const EnemyObject* enemy);

    // --- Per frame ---

    void Input(const PlayerInputFrame& input);
    void Update(DrawList& drawList, CameraManager& camera) override;
    void UpdateCondition();

    // --- CollisionMover ---

    void SetPosition(const Vector3& position, int32_t cell, bool grounded) override;
    void OnFlatContact(float height) override;
    void OnWallContact(const CollisionRecord& record, int32_t index,
                       const Vector3& position) override;
    float GetRadius() const override { return kRadius; }
    float GetHeight() const override { return crouched_ ? 4.0f : 15.0f; }
    float GetStepHeight() const override { return grounded_ && velocity_.y <= 0.0f ? 4.0f : 0.0f; }

    // --- ActionObjectBase ---

    bool IsEnable() const override { return true; }
    void SetEnable(bool enable) override { (void)enable; }
    const Vector3* GetPosition() const override { return &position_; }

    // --- AnimationAssistant ---

    // Plays by name through the assistant; the animation index becomes the name's table
    // index (-1 when absent) and nothing is queued.
    void PlayAnime(const char* name, int32_t loop) override;
    bool IsStopped() const override { return walkSpeed_ == 0.0f; }
    bool GetDir() const override { return facing_; }
    void SetDir(bool facing) override;

    // --- State machine operations (scripts and enemies) ---

    void PlayAnimeIndex(int32_t index);
    // The ledge start's entry actions (modes 1 and 2); any other mode is only written.
    void SetMode(int32_t mode);
    // Written directly, without an entry action (enemies and script commands).
    void WriteMode(int32_t mode) { mode_ = mode; }
    int32_t GetMode() const { return mode_; }
    void SetControlLock(bool lock);
    bool GetControlLock() const { return controlLock_; }
    void Damage(int32_t amount);
    // Null releases; otherwise the enemy's hold kind is copied.
    void SetGrabber(EnemyObject* enemy);
    EnemyObject* GetGrabber() const { return holder_; }
    int32_t HoldKind() const { return holdKind_; }
    bool ResolveFinish();
    void StartStruggle(int32_t target, int32_t promptState);
    // The bats' and the crow's attack: turns the player and starts the swarm, only from the
    // free mode. False (nothing changed) in any other mode.
    bool StartSwarm(bool facing);
    void Relocate(CameraManager& camera);
    bool IsUprightAnime() const { return player_anim::IsUpright(animeIndex_); }
    // The script command SetState on the player: 0 free, 1 ladder, 2 wait (lamp off),
    // 3 throw; other values change nothing.
    void ApplyScriptState(int32_t state);
    // MoveTo: walk to the target at `speed` per update (0 or less arrives at once).
    void StartWalkTo(const Vector3& target, float speed);
    // SetTriggerEvent: hook 0 is the player's trigger name; other hooks are refused (false).
    bool SetTriggerEvent(int32_t hook, const char* function);
    const char* TriggerName() const { return triggerName_; }

    // Struggle targets from the hit points: the grasp's (55 - 50 hp / max) and the down's
    // (20 - 10 hp / max), integer arithmetic.
    int32_t GraspStruggleTarget() const;
    int32_t DownStruggleTarget() const;

    // --- Items, lamp, condition ---

    void UseItem();
    void SpawnThrownItem();
    void ReleaseThrownItem();
    void SetLight(bool on);
    void UpdateLight();
    void UpdateLightParts();
    void ShowLightParts(bool unlitShown, bool litShown);
    void RestoreAll();

    // --- Camera, drawing, save ---

    void UpdateCameraTarget(const Vector3& position, CameraManager& camera);
    // With the last valid cell's camera bounds, moved by 7 x the lean (the linked camera's
    // in the first form); unchanged without a valid cell.
    Vector3 ClampCameraPoint(const Vector3& point) const;
    Vector3 ClampCameraPoint(const Vector3& point, float lean) const;
    const Vector3& LookAtPoint() const { return lookAt_; }
    const Vector3& EyePoint() const { return eye_; }
    void DrawLight(RenderContext& context, CameraManager& camera);
    // padPresent chooses the pad or the keyboard picture of the struggle prompt.
    void DrawHud(RenderContext& context, CameraManager& camera, bool padPresent);
    PlayerHudPlan HudPlan() const;
    PlayerLampPlan LampPlan() const;
    // The 11-byte block of the game save: facing, lamp on, control lock (bytes), hit points
    // and battery (little-endian s32). False when the span is shorter than 11 bytes.
    bool WriteSaveBlock(std::span<uint8_t> out) const;
    // Hit points and battery are brought into their ranges; the HUD shows the hit points at
    // once and the lamp as it was. False (nothing changed) for fewer than 11 bytes.
    bool ReadSaveBlock(std::span<const uint8_t> in);

    // --- State read by the screen, the HUD, the scripts and the tests ---

    const Vector3& Position() const { return position_; }
    void PlaceAt(const Vector3& position) { position_ = position; }
    const Vector3& Velocity() const { return velocity_; }
    void SetVelocity(const Vector3& velocity) { velocity_ = velocity; }
    const Vector3& FacingVector() const { return facingVector_; }
    const Vector3& PathDirection() const { return pathDirection_; }
    const Vector3& MoveVector() const { return moveVector_; }
    int32_t HorizontalInput() const { return horizontalInput_; }
    float VerticalInput() const { return verticalInput_; }
    int32_t AnimeIndex() const { return animeIndex_; }
    int32_t QueuedIndex() const { return queuedIndex_; }
    void SetQueuedIndex(int32_t index) { queuedIndex_ = index; }
    bool IsGrounded() const { return grounded_; }
    bool IsCrouched() const { return crouched_; }
    bool IsRunHeld() const { return runHeld_; }
    bool IsCrouchWanted() const { return crouchWanted_; }
    bool IsTurning() const { return turning_; }
    float Ceiling() const { return ceiling_; }
    bool IsMenuPending() const { return menuPending_; }
    void SetMenuPending(bool pending) { menuPending_ = pending; }
    bool IsMenuAllowed() const { return menuAllowed_; }
    void SetMenuAllowed(bool allowed) { menuAllowed_ = allowed; }
    bool IsLampOn() const { return lampOn_; }
    bool IsLampShown() const { return lampShown_; }
    bool IsLampDisabled() const { return lampDisabled_; }
    void SetLampDisabled(bool disabled) { lampDisabled_ = disabled; }
    bool IsLampCarried() const { return lampCarried_; }
    void SetLampCarried(bool carried) { lampCarried_ = carried; }
    bool IsAlert() const { return alert_; }
    void SetAlert(bool alert) { alert_ = alert; }
    bool IsShadowShown() const { return shadowShown_; }
    void SetShadowShown(bool shown) { shadowShown_ = shown; }
    const Vector3& LampPosition() const { return lampPosition_; }
    const Vector3& LampDirection() const { return lampDirection_; }
    float LampIntensity() const { return lampIntensity_; }
    float LampSwing() const { return lampSwing_; }
    float RunFactor() const { return runFactor_; }
    int32_t LadderCounter() const { return ladderCounter_; }
    void SetLadderCounter(int32_t counter) { ladderCounter_ = counter; }
    const float* SpriteColour() const { return spriteColour_; }
    int32_t LastValidCell() const { return lastValidCell_; }
    int32_t HitPoints() const { return hitPoints_; }
    void SetHitPoints(int32_t hitPoints) { hitPoints_ = hitPoints; }
    int32_t MaxHitPoints() const { return maxHitPoints_; }
    int32_t DisplayedHitPoints() const { return displayedHitPoints_; }
    int32_t Battery() const { return battery_; }
    void SetBattery(int32_t battery) { battery_ = battery; }
    int32_t Stamina() const { return stamina_; }
    void SetStamina(int32_t stamina) { stamina_ = stamina; }
    bool IsExhausted() const { return exhausted_; }
    int32_t StrugglePresses() const { return strugglePresses_; }
    int32_t StruggleTarget() const { return struggleTarget_; }
    int32_t StruggleCounter() const { return struggleCounter_; }
    int32_t PromptStateValue() const { return promptState_; }
    int32_t PressFlash() const { return pressFlash_; }
    int32_t SwarmCountdown() const { return swarmCountdown_; }
    void SetSwarmCountdown(int32_t frames) { swarmCountdown_ = frames; }
    const Vector3& ModeTarget() const { return modeTarget_; }
    void SetModeTarget(const Vector3& target) { modeTarget_ = target; }
    float WalkSpeed() const { return walkSpeed_; }
    void SetWalkSpeed(float speed) { walkSpeed_ = speed; }
    int32_t LedgeRecord() const { return ledgeRecord_; }
    int32_t LedgeMode() const { return ledgeMode_; }
    const Vector3& LedgePoint() const { return ledgePoint_; }
    FieldObject* ObjectInReach() const { return objectInReach_; }
    int32_t CheckResult() const { return checkResult_; }
    float IconAlpha() const { return iconAlpha_; }
    float IconPulse() const { return iconPulse_; }
    bool ObstacleLatch() const { return obstacleLatch_; }
    EffectObject* HeldThrownItem() const { return thrown_; }
    int32_t ThrowSlot() const { return throwSlot_; }
    int32_t ConditionKind() const { return conditionKind_; }
    int32_t ConditionTimer() const { return conditionTimer_; }
    int32_t ConditionDuration() const { return conditionDuration_; }
    ActorSprite* Sprite() const { return sprite_.get(); }
    // The player as the enemies see it.
    EnemyTarget& AsEnemyTarget() { return enemyTarget_; }
    MainDrawNode& DrawNode() { return drawNode_; }

private:
    // Input helpers.
    void ReadDirections(const PlayerInputFrame& input, bool withMoveVector);
    void Examine();
    // Update steps.
    void FollowUp(bool assistantPlaying);
    void UpdateTurning(const CameraManager& camera);
    void StartLedge();
    void ExamineSurroundings();
    void UpdateIcon();
    void StepMode(CameraManager& camera);
    void UpdateStamina();
    void UpdateBattery();
    void UpdatePrompt();
    void PlayFrameSounds(CameraManager& camera);
    // Modes.
    void StepFree();
    void StepClimb();
    void StepDrop();
    void StepFall();
    void StepWalkTo();
    void StepLadder();
    void StepThrow();
    void StepGuard();
    void StepStruggle();
    void StepLost();
    void StepDown();
    void StepSwarm();
    void StepWait();
    void StepHauled();
    void StepDying();
    // Shared pieces.
    void Queue(int32_t index);
    void SwitchLampAtOnce();
    void SpawnThrownItemAt(const Vector3& hand);
    void HoldThrownItem(const Vector3& hand);
    void MoveWithCollision();
    void MoveAlongPath();
    void CountStrugglePress();
    void FaceHolder();
    void RecoverStamina();
    void EndExhaustion();
    void Release(bool playIdle);
    bool HeldBySeizure() const;
    const CollisionManager* Collision() const;
    const CollisionRecord* LastValidRecord() const;
    void LookUpCell();
    // The ground height of the path found under the point; the lowest float without one.
    float GroundBelow(const Vector3& point) const;
    void PlayAt(int32_t se, const Vector3& position);
    void PlayAtPlayer(int32_t se) { PlayAt(se, position_); }
    void PlayFlat(int32_t se);
    int32_t CurrentFrame() const;
    float CurrentFrameF() const;
    int32_t FrameCountNow() const;
    float FrameRatio() const;
    Vector3 PartPoint(const char* part, bool* visible) const;

    PlayerLinks links_;
    CameraManager* updateCamera_ = nullptr;

    // Shapes and textures.
    TlPlane baseQuad_;
    TlPlane centredQuad_;
    TlPlane mirroredQuad_;
    TextureImage iconTexture_;
    TextureImage cursorTexture_;
    TextureImage circleTexture_;
    TextureImage lightTexture_;
    TextureImage iconBaseTexture_;
    TexturePackage commonPackage_;
    bool quadsBuilt_ = false;

    // Animation.
    std::unique_ptr<ActorSprite> sprite_;
    int32_t animeIndex_ = -1;
    int32_t queuedIndex_ = -1;

    // Motion.
    Vector3 position_{0.0f, 0.0f, 0.0f};
    Vector3 velocity_{0.0f, 0.0f, 0.0f};
    Vector3 facingVector_{-1.0f, 0.0f, 0.0f};
    Vector3 pathDirection_{-1.0f, 0.0f, 0.0f};
    Vector3 moveVector_{0.0f, 0.0f, 0.0f};
    Vector3 lampPosition_{0.0f, 0.0f, 0.0f};
    Vector3 lampDirection_{-1.0f, 0.0f, 0.0f};
    float lampIntensity_ = 0.0f;
    float runFactor_ = 0.0f;
    float verticalInput_ = 0.0f;
    int32_t horizontalInput_ = 0;
    bool turning_ = false;

    // Flags.
    bool facing_ = true;
    bool grounded_ = true;
    bool runHeld_ = false;
    bool crouchWanted_ = false;
    bool lightPressed_ = false;
    bool examinePressed_ = false;
    bool strugglePressed_ = false;
    float ceiling_ = kHighestFloat;
    int32_t mode_ = kModeFree;
    bool controlLock_ = false;
    bool crouched_ = false;
    bool menuPending_ = false;
    bool menuAllowed_ = true;
    bool lampOn_ = false;
    bool lampShown_ = false;
    bool lampDisabled_ = false;
    bool lampCarried_ = true;
    bool alert_ = false;
    bool shadowShown_ = true;
    // The free-mode step of this update handled a running animation.
    bool ranThisUpdate_ = false;

    // Counters.
    int32_t ladderCounter_ = 0;
    float spriteColour_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t lastValidCell_ = -1;
    // The field load the last valid cell belongs to.
    uint32_t lastValidGeneration_ = 0;
    EffectObject* thrown_ = nullptr;
    int32_t throwSlot_ = -1;
    int32_t hitPoints_ = kMaxHitPoints;
    int32_t maxHitPoints_ = kMaxHitPoints;
    int32_t battery_ = kFullBattery;
    int32_t stamina_ = kFullStamina;
    bool exhausted_ = false;
    int32_t strugglePresses_ = 0;
    int32_t struggleTarget_ = 0;
    int32_t struggleCounter_ = 0;
    int32_t promptState_ = kPromptNone;
    int32_t pressFlash_ = 0;
    int32_t swarmCountdown_ = 0;
    float lampSwing_ = 0.0f;

    // Targets.
    Vector3 modeTarget_{0.0f, 0.0f, 0.0f};
    float walkSpeed_ = 0.0f;
    int32_t ledgeRecord_ = -1;
    Vector3 ledgePoint_{0.0f, 0.0f, 0.0f};
    int32_t ledgeMode_ = 0;
    FieldObject* objectInReach_ = nullptr;
    int32_t checkResult_ = 0;
    float iconAlpha_ = 0.0f;
    float iconPulse_ = 0.0f;
    bool obstacleLatch_ = false;

    // Camera.
    Vector3 eye_{0.0f, 0.0f, 0.0f};
    Vector3 lookAt_{0.0f, 0.0f, 0.0f};
    char triggerName_[kTriggerNameBytes] = {};

    // Condition.
    int32_t conditionKind_ = kConditionNone;
    int32_t conditionTimer_ = 0;
    int32_t conditionDuration_ = 0;
    int32_t displayedHitPoints_ = kMaxHitPoints;

    // Links to the enemy that holds the player.
    EnemyObject* holder_ = nullptr;
    int32_t holdKind_ = 0;

    // The enemies' view: every call forwards to the player's own operation.
    class EnemyView : public EnemyTarget {
    public:
        explicit EnemyView(PlayerObject& player) : p_(player) {}
        Vector3 Position() const override { return p_.position_; }
        int32_t Mode() const override { return p_.mode_; }
        void SetMode(int32_t mode) override { p_.WriteMode(mode); }
        bool ControlLock() const override { return p_.controlLock_; }
        void ClearMenuPending() override { p_.menuPending_ = false; }
        bool GetDir() const override { return p_.facing_; }
        void SetDir(bool facing) override { p_.SetDir(facing); }
        bool StartSwarm(bool facing) override { return p_.StartSwarm(facing); }
        void PlayAnimeIndex(int32_t index) override { p_.PlayAnimeIndex(index); }
        int32_t AnimationIndex() const override { return p_.animeIndex_; }
        void Damage(int32_t amount) override { p_.Damage(amount); }
        int32_t HitPoints() const override { return p_.hitPoints_; }
        int32_t MaxHitPoints() const override { return p_.maxHitPoints_; }
        void SetGrabber(EnemyObject* enemy) override { p_.SetGrabber(enemy); }
        void ForgetHolder(const EnemyObject* enemy) override { p_.ForgetHolder(enemy); }
        void StopHorizontal() override { p_.velocity_.x = p_.velocity_.z = 0.0f; }
        void StartStruggle(int32_t target, int32_t promptState) override {
            p_.StartStruggle(target, promptState);
        }
        bool ResolveFinish() override { return p_.ResolveFinish(); }

    private:
        PlayerObject& p_;
    };

    MainDrawNode drawNode_;
    EnemyView enemyTarget_;
};
