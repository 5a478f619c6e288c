#pragma once

// The player as the in-game screen holds it: the screen's player link over a PlayerObject.
// Bind gives it the screen's field, camera, hooks, effect pool and item menu once the screen
// exists; the input comes from the global keyboard and pad trackers with the assignment and
// the direction option of the shared save record, read afresh every frame; the sprite comes
// from the actor sprite source, its project queued with the screen's batch.

#include <cstdint>

#include "game/actors/player/player_object.h"
#include "game/ingame/ingame_links.h"

class ActorSpriteSource;

class PlayerScreenPart : public PlayerLink {
public:
    static constexpr const char* kProjectPath = "character/cha_00.ssbp";
    static constexpr const char* kProjectPackage = "character/character.ctpk";

    // inputConfig: the 32 entries of the assignment (null: the defaults); option: the
    // direction option (null: 0). sprites null: the player plays and draws nothing.
    PlayerScreenPart(ActorSpriteSource* sprites, const int32_t* inputConfig, const int32_t* option);

    void Bind(const PlayerLinks& links) { links_ = links; }
    // Where the sprite comes from, when it is the screen's own.
    void SetSpriteSource(ActorSpriteSource* sprites) { sprites_ = sprites; }
    // The assignment and the direction option, once the screen holding them exists.
    void SetInputAssignment(const int32_t* inputConfig, const int32_t* option) {
        inputConfig_ = inputConfig;
        option_ = option;
    }
    PlayerObject& Player() { return player_; }

    // ScreenPartLink.
    void AppendResources(std::vector<TlLoaderNode*>& batch) override;
    void OnResourcesLoaded() override;
    void ReleaseResources() override { player_.ReleaseResources(); }

    // PlayerLink.
    ActionObjectBase& Object() override { return player_; }
    AnimationAssistant& Animation() override { return player_; }
    void SetPosition(const Vector3& position) override { player_.PlaceAt(position); }
    void StartScriptWalk(const Vector3& target, float speed) override;
    void Relocate(CameraManager& camera) override { player_.Relocate(camera); }
    void OnFieldReset() override { player_.OnFieldReset(); }
    int32_t GetMode() const override { return player_.GetMode(); }
    void SetMode(int32_t mode) override { player_.WriteMode(mode); }
    void SetLight(bool on) override { player_.SetLight(on); }
    bool IsLampOn() const override { return player_.IsLampOn(); }
    bool IsLampDisabled() const override { return player_.IsLampDisabled(); }
    void SetLampDisabled(bool disabled) override { player_.SetLampDisabled(disabled); }
    void SetLampCarried(bool carried) override { player_.SetLampCarried(carried); }
    void SetShadowShown(bool shown) override { player_.SetShadowShown(shown); }
    void RestoreAll() override { player_.RestoreAll(); }
    int32_t HorizontalInput() const override { return player_.HorizontalInput(); }
    void PlayAnimeIndex(int32_t index) override { player_.PlayAnimeIndex(index); }
    bool GetControlLock() const override { return player_.GetControlLock(); }
    void SetControlLock(bool lock) override { player_.SetControlLock(lock); }
    void SetTriggerName(const char* function) override { player_.SetTriggerEvent(0, function); }
    Vector3 ClampCameraPoint(const Vector3& point) const override {
        return player_.ClampCameraPoint(point);
    }
    Vector3 LookAtPoint() const override { return player_.LookAtPoint(); }
    Vector3 EyePoint() const override { return player_.EyePoint(); }
    void Input() override;
    void UpdateCondition() override { player_.UpdateCondition(); }
    void SetMenuPending(bool pending) override { player_.SetMenuPending(pending); }
    void SetMenuAllowed(bool allowed) override { player_.SetMenuAllowed(allowed); }
    void SetAlert(bool alert) override { player_.SetAlert(alert); }
    Vector3 LampPosition() const override { return player_.LampPosition(); }
    Vector3 LampDirection() const override { return player_.LampDirection(); }
    float LampIntensity() const override { return player_.LampIntensity(); }
    PlayerStatus Status() const override;
    void DrawLight(RenderContext& context, CameraManager& camera) override {
        player_.DrawLight(context, camera);
    }
    void DrawHud(RenderContext& context, CameraManager& camera) override;
    PlayerSaveBlock SaveBlock() const override;
    void RestoreSave(const PlayerSaveBlock& block) override;

private:
    PlayerObject player_;
    PlayerLinks links_;
    ActorSpriteSource* sprites_;
    const int32_t* inputConfig_;
    const int32_t* option_;
};
