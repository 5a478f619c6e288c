#pragma once

// One placed thing of a room: a prop drawn from the field model or the common props model,
// a character drawn by a sprite-animation player, a blinking item symbol, or an invisible
// trigger. Scripts find it by its name, move, turn, recolour, enable and disable it; the
// player asks its check hook about it and starts its event hook. The field builds its objects
// from the field file's records, updates them every frame in file order and draws the
// common-model ones; sprites and symbols go through the draw list.
//
// Pending moves, turns and colour fades keep running while the object is disabled; only its
// light, animation and drawing stop. Names are at most 31 bytes inside their 32-byte fields.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/actors/action_object.h"
#include "game/actors/animation_assistant.h"
#include "game/actors/objects/actor_sprite.h"
#include "game/actors/script_motion.h"
#include "game/field/draw_list.h"
#include "game/field/field_file.h"

class ActionField;
class ModelData;
class ScriptHooks;
class TextureImage;
class TlShape;

class FieldObject : public ActionObjectBase, public AnimationAssistant {
public:
    static constexpr size_t kNameBytes = kFieldNameBytes;
    // Event hooks receive the name, "Player" and at most this many file arguments.
    static constexpr int32_t kMaxEventArguments = 8;
    static constexpr const char* kItemSymbolModel = "itemsymbol";
    static constexpr const char* kOwnFootstepModel = "ene_001";
    static constexpr int32_t kOwnFootstepKind = 22;
    static constexpr float kSpriteShadowScale = 10.0f;

    FieldObject();
    ~FieldObject() override;

    // Takes one record of the field file and sets the object up for the owning field (its
    // common name table decides the common-model mesh and the item-symbol flag).
    void Read(const FieldObjectRecord& record, ActionField* owner);
    // Frees the arguments and the sprite player; the object is inactive afterwards.
    void Release();

    // ActionObjectBase: every frame, active or not (see the source).
    void Update(DrawList& drawList, CameraManager& camera) override;
    bool IsEnable() const override { return active_; }
    void SetEnable(bool enable) override { active_ = enable; }
    const Vector3* GetPosition() const override { return &position_; }

    // AnimationAssistant: the object stands while no move runs.
    bool IsStopped() const override { return motion_.MoveSpeed() == 0.0f; }
    bool GetDir() const override { return direction_; }
    void SetDir(bool facing) override { direction_ = facing; }

    // Towards target at speed units a frame (0 ends a move).
    void SetMoveTarget(float speed, const Vector3& target);
    // Over frames updates, or at once for 0 frames.
    void AddRotation(const Vector3& delta, int32_t frames);
    void SetColorTo(const float colour[4], int32_t frames);
    void SetPosition(const Vector3& position) { position_ = position; }

    // The check hook run at once with (name, "Player"); its result read as a decimal
    // number (0 for no hook, an empty result or no digits).
    int32_t CallCheckHook(ScriptHooks& hooks) const;
    // The event hook started with (name, "Player", the first file arguments).
    void StartEventHook(ScriptHooks& hooks) const;

    // A sprite player for the project from source, drawn with plane; a source without the
    // project leaves the object as it was.
    void AttachSprite(const char* project, ActorSpriteSource& source, TlShape* plane);
    // The shared symbol shape and texture (item symbols only).
    void AttachItemSymbol(TlShape* plane, TextureImage* texture);

    // The draws: the prop mesh of the common model (the field's object pass), and the
    // sprite, symbol and shadow of the draw list.
    void DrawCommonModel(RenderContext& context);
    void DrawSprite(RenderContext& context, CameraManager& camera);
    void DrawShadow(RenderContext& context, TextureImage* shadowTexture);

    // The colour the object is drawn with this frame: colour x light, and for a common-model
    // item symbol the flash towards dark grey as its phase wraps.
    std::array<float, 4> DrawnColour() const;
    // The symbol sheet cell shown at a phase: cells 0..8 in turn while floor(phase x 72)
    // mod 36 is below 9, else cell 0.
    static int32_t SymbolCell(float phase);

    bool NameIs(const char* name) const;
    const char* Name() const { return name_; }
    const char* ModelName() const { return modelName_; }
    const char* CheckHook() const { return checkHook_; }
    const char* EventHook() const { return eventHook_; }
    bool HasCheckHook() const { return checkHook_[0] != '\0'; }
    const Vector3& Position() const { return position_; }
    const Vector3& Rotation() const { return rotation_; }
    const float* Colour() const { return colour_; }
    const float* LightColour() const { return light_; }
    int32_t MeshIndex() const { return meshIndex_; }
    void SetMeshIndex(int32_t index) { meshIndex_ = index; }
    bool UsesCommonModel() const { return commonModel_ != nullptr; }
    bool IsItemSymbol() const { return itemSymbol_; }
    float SymbolPhase() const { return symbolPhase_; }
    float ShadowScale() const { return shadowScale_; }
    void SetShadowScale(float scale) { shadowScale_ = scale; }
    float FileValue() const { return fileValue_; }
    // The argument count as the file gave it (negative: none).
    int32_t ArgumentCount() const { return argumentCount_; }
    const std::vector<std::array<char, kNameBytes>>& Arguments() const { return arguments_; }
    ActorSprite* Sprite() const { return sprite_.get(); }
    bool IsMoving() const { return motion_.IsMoving(); }
    int32_t RotationFramesLeft() const { return motion_.RotationFramesLeft(); }
    int32_t ColourFramesLeft() const { return motion_.ColourFramesLeft(); }

private:
    class MainDrawNode : public DrawListNode {
    public:
        explicit MainDrawNode(FieldObject& owner) : owner_(owner) {}
        void Draw(RenderContext& context, CameraManager& camera) override {
            owner_.DrawSprite(context, camera);
        }
        void DrawShadow(RenderContext& context, TextureImage* shadowTexture) override {
            owner_.DrawShadow(context, shadowTexture);
        }
        float GetSortKey() const override { return owner_.position_.z - owner_.GetDrawPriority(); }

    private:
        FieldObject& owner_;
    };

    bool active_ = false;
    Vector3 position_{0, 0, 0};
    Vector3 rotation_{0, 0, 0};
    char name_[kNameBytes] = {};
    char modelName_[kNameBytes] = {};
    float fileValue_ = 0.0f;
    float colour_[4] = {1, 1, 1, 1};
    float light_[4] = {1, 1, 1, 1};
    char checkHook_[kNameBytes] = {};
    char eventHook_[kNameBytes] = {};
    int32_t argumentCount_ = 0;
    std::vector<std::array<char, kNameBytes>> arguments_;
    ScriptMotion motion_;
    bool direction_ = false;
    bool ownFootstep_ = false;
    float shadowScale_ = 0.0f;
    int32_t meshIndex_ = -1;
    std::unique_ptr<ActorSprite> sprite_;
    TlShape* plane_ = nullptr;
    bool itemSymbol_ = false;
    float symbolPhase_ = 0.0f;
    TextureImage* symbolTexture_ = nullptr;
    ModelData* commonModel_ = nullptr;
    ActionField* owner_ = nullptr;
    MainDrawNode drawNode_;
};
