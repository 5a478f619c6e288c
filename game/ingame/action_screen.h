#pragma once

// The screen of the game itself. It owns what a running game needs: the field, the camera,
// the lights, the draw list, the object manager, the script interpreter with the game's
// command provider, the message window, the 1024 game flags and the last save image; the
// player, the enemies, the field objects, the item menu, the area map and the message text
// come in through narrow links (game/ingame/ingame_links.h).
//
// Its life: Load queues the common resources as one batch; OnLoaded sets them up; a new game
// queues its first script at once, a continued one first reads its save into a stage and
// applies it on the game thread once the worker is done; the script's "Init" loads the field;
// from then on the interpreter runs every frame. Field changes and script loads hold the game
// while the worker fills the field or the interpreter. A save that cannot be read sends the
// player back to the title instead of leaving a black screen.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/actors/action_object_manager.h"
#include "game/actors/objects/project_sprite.h"
#include "game/commands/action_script_manager.h"
#include "game/debug/light_view_editor.h"
#include "game/field/action_field.h"
#include "game/field/camera.h"
#include "game/field/draw_list.h"
#include "game/field/light_set.h"
#include "game/ingame/event_skip.h"
#include "game/ingame/ingame_links.h"
#include "game/ingame/screen_fades.h"
#include "game/save/game_save_image.h"
#include "game/save/game_save_loaders.h"
#include "game/script/interpreter.h"
#include "render/model.h"
#include "render/post_effect.h"
#include "render/shape.h"
#include "render/texture.h"
#include "render/texture_package.h"
#include "ui/kit/common_ui.h"
#include "ui/screen_base.h"

class TlLoaderQueue;
struct SharedState;

class ActionScreen : public ScreenBase {
public:
    static constexpr int32_t kNewGameSlot = -1;
    static constexpr int32_t kContinueSlot = 10;
    static constexpr int32_t kGameFlagCount = GameSaveData::kGameFlagCount;
    static constexpr int32_t kNameBytes = 32;
    static constexpr int32_t kMaxSpriteProjects = 32;
    static constexpr uint8_t kNoObjective = 255;
    static constexpr uint8_t kDefaultFootstep = 36;
    static constexpr int32_t kStaffRollFrames = 2240;
    static constexpr int32_t kNoText = -1;
    // Where the first field of a new game comes from.
    static constexpr const char* kNewGameScript = "field4b";
    static constexpr const char* kNewGameEvent = "opening";

    // The parts behind the links. The screen owns the modules; the flow, the save record and
    // the input assignment live longer than the screen.
    struct Parts {
        // Goes last, after every part it connected.
        std::unique_ptr<ScreenPartsBinder> binder;
        std::unique_ptr<PlayerLink> player;
        std::unique_ptr<EnemyManagerLink> enemies;
        std::unique_ptr<FieldObjectsLink> fieldObjects;
        std::unique_ptr<ItemMenuLink> itemMenu;
        std::unique_ptr<EffectsLink> effects;
        std::unique_ptr<AreaMapLink> areaMap;
        std::unique_ptr<MessageTextLink> message;
        std::unique_ptr<GameOverAnimationLink> gameOver;
        ActionScreenFlow* flow = nullptr;
        GameSaveRecord* saveRecord = nullptr;
        // The 32 entries of the key and pad assignment; null: the defaults.
        const int32_t* inputConfig = nullptr;
        // The saved direction-input option (0, 1 or 2), read afresh every frame; null: 0.
        const int32_t* directionOption = nullptr;
    };

    // Slot -1 starts a new game with the script and argument given; 0 to 10 continue from a
    // save slot, 100 and above from an event save (the names are then taken from the save).
    ActionScreen(ScreenSystem* system, const char* scriptName, const char* scriptArgument,
                 int32_t slot, Parts parts);
    ~ActionScreen() override;

    void Load() override;
    void OnLoaded() override;
    void Unload() override;
    void Input(CApplication* application) override;
    void Update() override;
    void DrawUpper(RenderContext& context, int32_t pass) override;
    void DrawLower(RenderContext& context) override;

    // What a script names: the player, an enemy, or a field object, with its kind.
    struct FoundObject {
        enum Kind : int32_t { kNone = -1, kPlayer = 0, kEnemy = 1, kFieldObject = 2 };

        Kind kind = kNone;
        ActionObjectBase* object = nullptr;
        AnimationAssistant* animation = nullptr;
        PlayerLink* player = nullptr;
        EnemyLink* enemy = nullptr;
        FieldObjectLink* fieldObject = nullptr;

        explicit operator bool() const { return kind != kNone; }
        Vector3 Position() const;
    };
    // "Player", then the enemies, then the field objects; exact names.
    FoundObject FindObject(const char* name);
    // The object's position, or the zero vector when there is none.
    Vector3 ObjectPositionOrZero(const char* name);

    // Operations of the script commands.
    void LoadField(const char* fieldName, const char* packageName);
    void RequestScript(const char* name, const char* argument);
    void QueueScriptLoad();
    void QueueSaveLoad();
    void ResetField();
    bool AddEnemy(const Vector3& position, int32_t type, const char* name);
    // Queues a sprite project (".ssbp" file, image package); nothing past 32 projects.
    void LoadSpriteProject(const char* file, const char* imageFolder);
    void PlayMusic(int32_t index, int32_t volume);
    void SetEventSkip(bool allowed);
    void SetExOperation(int32_t mode);
    void OpenBalloon(const char* targetName, const Vector3& offset, int32_t textId);
    void SetText(int32_t textId, bool noWait);
    void CloseText();
    // Sets the scripted camera move; gives the distance from where the camera looks now.
    float SetCameraTarget(const Vector3& point, int32_t frames, float speed);
    void SetSoundFilter(int32_t level);
    bool IsEventSkipActive() const { return eventSkip_.IsActive(); }
    // The skip asked for by the staff roll over this screen: it starts at once when the
    // script allows a skip (no arming: the roll's own press asked for it).
    void RequestEventSkip() { eventSkip_.Start(); }
    // The relocate request of a loaded field, taken by the first script move of the player.
    bool TakeRelocateRequest();
    int32_t PushStaffRoll();
    void PushResult(int32_t ending);
    // The screen layout: 0 the upper screen alone, 1 both screens; false (nothing changed)
    // for any other layout.
    bool SetDisplayLayout(int32_t layout);

    // The save image of the live game, kept as the save copy with the screen's own summary.
    void BuildGameSave(GameSaveData* data) const;
    void KeepGameSave(const GameSaveData& data);
    // Restores the game from a save the worker read (game thread).
    void ApplyGameSave(const GameSaveData& data, const GameSaveImage& image);

    // Parts and state the commands and the drawing read.
    CameraManager& Camera() { return camera_; }
    LightSet& Lights() { return lights_; }
    ActionField& Field() { return field_; }
    DrawList& Draws() { return drawList_; }
    ActionObjectManager& Objects() { return objectManager_; }
    Interpreter& Scripts() { return interpreter_; }
    ActionScriptManager& Commands() { return commands_; }
    PlayerLink* Player() const { return parts_.player.get(); }
    EnemyManagerLink* Enemies() const { return parts_.enemies.get(); }
    ItemMenuLink* ItemMenu() const { return parts_.itemMenu.get(); }
    AreaMapLink* AreaMap() const { return parts_.areaMap.get(); }
    EffectsLink* Effects() const { return parts_.effects.get(); }
    SharedState* Shared() const { return shared_; }
    ScreenWipe& Wipe() { return wipe_; }
    const ScreenWipe& Wipe() const { return wipe_; }
    const EventSkip& Skip() const { return eventSkip_; }
    const PlayClock& Clock() const { return playClock_; }
    PlayClock& Clock() { return playClock_; }
    const AlertPulse& Pulse() const { return alertPulse_; }
    const SmokeLayer& Smoke() const { return smoke_; }

    std::array<uint8_t, kGameFlagCount>& GameFlags() { return gameFlags_; }
    const GameSaveImage& SaveCopy() const { return saveCopy_; }
    int32_t SpriteProjectCount() const { return spriteProjectCount_; }
    const char* SpriteProject(int32_t i) const { return spriteProjects_[size_t(i)].data(); }
    PostEffect& Effect() { return postEffect_; }
    // The sprite players of the field objects and the actors.
    ActorSpriteSource& SpriteSource() { return spriteSource_; }
    const int32_t* InputConfig() const { return parts_.inputConfig; }
    const int32_t* DirectionOption() const { return parts_.directionOption; }
    // Debug switches of the picture, and the light and viewpoint editor.
    void SetHideBackground(bool hide) { hideBackground_ = hide; }
    bool IsBackgroundHidden() const { return hideBackground_; }
    LightViewEditor& LightView() { return lightView_; }
    // The debug item's request: the current script is loaded again (with its argument).
    void RequestScriptReload() { scriptReload_ = true; }
    const GameSaveSummary& OwnSummary() const { return ownSummary_; }
    int32_t Slot() const { return slot_; }
    const char* ScriptName() const { return scriptName_.Text(); }
    const char* ScriptArgument() const { return scriptArgument_.Text(); }
    const char* FieldName() const { return fieldName_.Text(); }
    const char* PackageName() const { return packageName_.Text(); }

    bool IsFieldChanging() const { return fieldChanging_ != 0; }
    bool IsFieldLoaded() const { return fieldLoaded_ != 0; }
    bool IsContinueSaveRequested() const { return continueSaveRequested_ != 0; }
    bool IsScriptLoading() const { return scriptLoading_ != 0; }
    bool IsScriptReady() const { return scriptReady_ != 0; }
    bool IsScriptPending() const { return scriptPending_ != 0; }
    bool IsSaveLoading() const { return saveLoading_ != 0; }
    bool IsSpriteProjectLoading() const { return spriteProjectLoading_ != 0; }
    bool IsPaused() const { return paused_ != 0; }
    void SetPaused(bool paused) { paused_ = paused ? 1 : 0; }
    bool IsGameOver() const { return gameOver_ != 0; }
    bool IsNewGame() const { return newGame_ != 0; }
    bool Alert() const { return alert_ != 0; }
    void SetAlert(bool alert) { alert_ = alert ? 1 : 0; }
    uint8_t AreaIndex() const { return areaIndex_; }
    void SetAreaIndex(uint8_t index) { areaIndex_ = index; }
    uint8_t Objective() const { return objective_; }
    void SetObjective(uint8_t objective) { objective_ = objective; }
    int8_t MusicIndex() const { return musicIndex_; }
    void SetMusicIndex(int8_t index) { musicIndex_ = index; }
    uint8_t MusicVolume() const { return musicVolume_; }
    uint8_t SoundFilterLevel() const { return soundFilterLevel_; }
    uint8_t FootstepKind() const { return footstepKind_; }
    void SetFootstepKind(uint8_t kind) { footstepKind_ = kind; }
    void SetSmoke(bool smoke) { smokeFlag_ = smoke ? 1 : 0; }
    int32_t OperationMode() const { return operationMode_; }

    // The message window.
    bool IsMessageOpen() const { return messageOpen_ != 0; }
    float MessageOpenness() const { return openness_; }
    bool IsTextDone() const { return textDone_ != 0; }
    int32_t BlinkCount() const { return blinkCount_; }
    const char* BalloonTarget() const { return balloonTarget_.Text(); }
    const Vector3& BalloonOffset() const { return balloonOffset_; }
    int32_t BalloonTextId() const { return balloonText_; }
    int32_t SituationSound() const { return situationSound_; }

    // The fades the drawing reads.
    float ControlLockFade() const { return controlLockFade_; }
    float DarkFade() const { return darkFade_; }
    void SetDarkFade(float value, bool first, bool second) {
        darkFade_ = value;
        darkFlags_[0] = first ? 1 : 0;
        darkFlags_[1] = second ? 1 : 0;
    }
    bool DarkFlag(int i) const { return darkFlags_[i] != 0; }
    float IntroFade() const { return introFade_; }
    float DisplayFade() const { return displayFade_; }
    bool DisplayFlagA() const { return displayA_ != 0; }
    bool DisplayFlagB() const { return displayB_ != 0; }
    void SetDisplayFlags(bool a, bool b) {
        displayA_ = a ? 1 : 0;
        displayB_ = b ? 1 : 0;
    }
    const Vector3& CameraMoveTarget() const { return cameraMoveTarget_; }
    float CameraMoveSpeed() const { return cameraMoveSpeed_; }

protected:
    // Every batch of the screen goes through here to the loader queue, whole (tests watch it).
    virtual void SubmitBatch(std::vector<TlLoaderNode*> batch);

private:
    void FinishSaveLoad();
    void UpdateGamePart();
    void UpdatePass();
    void UpdateMessageWindow();
    void UpdateGameOver();
    void PushScreen(ScreenBase* screen);
    void CaptureScene(RenderContext& context);
    void DrawField(RenderContext& context);
    void DrawOverlays(RenderContext& context, float darkening);
    void DrawMessageWindow(RenderContext& context);
    void DrawIndicator(RenderContext& context, int32_t firstPart);
    void ReleaseSceneTarget();
    void ReturnToTitle();
    void BuildDebugItems();
    void InputEventSkip(bool pause, bool cancel);
    void InputLightView();
    bool KeyPressed(int entry, int32_t fallback) const;
    TlLoaderQueue* Queue() const;

    Parts parts_;
    SharedState* shared_ = nullptr;

    // Drawing resources (filled by the Load batch; drawn by DrawUpper and DrawLower).
    TlPlane sceneQuad_;
    TlPlane spriteQuad_;
    ModelData fogModel_;
    TextureImage sceneTexture_;
    int32_t sceneFramebuffer_ = -1;
    int32_t sceneDepthBuffer_ = -1;
    PostEffect postEffect_;
    TextureImage lowerBackground_;
    TextureImage lowerCommonBackground_;
    TextureImage shadowTexture_;
    TexturePackage uiPackage_;
    TexturePackage commonPackage_;

    CameraManager camera_;
    LightSet lights_;
    DrawList drawList_;
    ActionField field_;
    Interpreter interpreter_;
    ActionScriptManager commands_;
    ActionObjectManager objectManager_;
    ProjectSpriteSource spriteSource_;

    // Sprite projects loaded for the field: names, and how many.
    std::array<std::array<char, kNameBytes>, kMaxSpriteProjects> spriteProjects_{};
    int32_t spriteProjectCount_ = 0;

    // The message window.
    int32_t shownText_ = kNoText;
    ScriptValue balloonTarget_;
    Vector3 balloonOffset_{0, 0, 0};
    int32_t balloonText_ = kNoText;
    uint8_t messageOpen_ = 0;
    float openness_ = 0.0f;
    float blinkTimer_ = 0.0f;
    int32_t blinkCount_ = 0;
    uint8_t decidePressed_ = 0;
    uint8_t textDone_ = 0;
    int32_t situationSound_ = -1;
    // Where the window's text starts, as the frame last drew it.
    UiPoint messageCorner_{0.0f, 0.0f};

    // The scripted camera move: 0 follows the player, negative holds, positive glides.
    Vector3 cameraMoveTarget_{0, 0, 0};
    float cameraMoveSpeed_ = 0.0f;
    // The points the camera eases toward this frame.
    Vector3 cameraDesiredTarget_{0, 0, 0};
    Vector3 cameraDesiredEye_{0, 10, -20};

    std::array<uint8_t, kGameFlagCount> gameFlags_{};
    GameSaveImage saveCopy_{};
    GameSaveSummary ownSummary_;
    std::shared_ptr<GameSaveStage> saveStage_;

    uint8_t fieldChanging_ = 0;
    uint8_t fieldLoaded_ = 0;
    uint8_t continueSaveRequested_ = 0;
    ScriptValue fieldName_;
    ScriptValue packageName_;
    uint8_t scriptLoading_ = 0;
    uint8_t scriptReady_ = 0;
    ScriptValue scriptName_;
    ScriptValue scriptArgument_;
    uint8_t scriptPending_ = 0;
    int32_t slot_ = kNewGameSlot;
    uint8_t saveLoading_ = 0;
    uint8_t relocateRequest_ = 0;
    ScreenWipe wipe_;
    uint8_t spriteProjectLoading_ = 0;
    uint8_t paused_ = 0;
    uint8_t gameOver_ = 0;
    uint8_t alert_ = 0;
    uint8_t areaIndex_ = 0;
    uint8_t objective_ = kNoObjective;
    int8_t musicIndex_ = -1;
    uint8_t musicVolume_ = 0;
    uint8_t soundFilterLevel_ = 0;
    uint8_t footstepKind_ = kDefaultFootstep;
    AlertPulse alertPulse_;
    uint8_t smokeFlag_ = 0;
    SmokeLayer smoke_;
    int32_t operationMode_ = -1;
    uint8_t operationAnswered_ = 0;
    EventSkip eventSkip_;
    PlayClock playClock_;
    float controlLockFade_ = 1.0f;
    float darkFade_ = 0.0f;
    std::array<uint8_t, 2> darkFlags_{};
    float introFade_ = 0.0f;
    float displayFade_ = 0.0f;
    uint8_t newGame_ = 0;
    uint8_t displayA_ = 0;
    uint8_t displayB_ = 0;
    // The debug switches the debug items point at.
    bool aberration_ = false;
    bool bloom_ = true;
    bool noise_ = false;
    bool hideBackground_ = false;
    bool scriptReload_ = false;
    LightViewEditor lightView_;
    // The editor's orbit placed the camera in this frame's passes.
    bool orbitCamera_ = false;

    // A field change asked for while the object lists are being walked waits for the walk
    // to end: resetting the lists under it would free enemies still listed and drawn.
    uint8_t updatingObjects_ = 0;
    uint8_t fieldChangeDeferred_ = 0;
    ScriptValue deferredField_;
    ScriptValue deferredPackage_;
};
