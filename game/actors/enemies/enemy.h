#pragma once

// The common base of the five enemy kinds: the position and the motion the event scripts
// give an enemy (move, rotate and colour interpolation), its name and four script hooks, its
// links to the player, the field and the effects through its manager, and its drawing on the
// sorted draw list with a ground shadow. Each kind lives in its own file and adds its
// behaviour behind the virtual operations here; the manager creates them by type.
//
// IndexedEnemyObject adds what the dog, giant and hood share: animations addressed by their
// index in a fixed table whose entries name the follow-up that plays when one ends.

#include <cstdint>
#include <memory>
#include <span>

#include "game/actors/action_object.h"
#include "game/actors/animation_assistant.h"
#include "game/actors/objects/actor_sprite.h"
#include "game/actors/script_motion.h"
#include "game/field/collision.h"
#include "game/field/draw_list.h"

class ActionField;
class EffectObject;
class EffectObjectManager;
class EnemyObjectManager;
class EnemyTarget;
class ScriptHooks;
class TextureImage;
class TlShape;
struct SharedState;

class EnemyObject : public CollisionMover, public ActionObjectBase, public AnimationAssistant {
public:
    enum Type : int32_t { kBat = 0, kGiant = 1, kDog = 2, kCrow = 3, kHood = 4 };
    static constexpr int32_t kHookCount = 4;
    static constexpr size_t kNameBytes = 32;
    static constexpr float kShadowSize = 10.0f;
    static constexpr float kFrameSeconds = 1.0f / 30.0f;

    EnemyObject();
    ~EnemyObject() override;

    // Takes the manager's links and resets the state; every kind calls it first.
    virtual void Setup(EnemyObjectManager& manager);
    // Disabled, with the sprite player deleted.
    virtual void ReleaseResources();
    // The billboarded sprite with the enemy's colour.
    virtual void DrawBody(RenderContext& context, CameraManager& camera);
    virtual void DrawShadow(RenderContext& context, TextureImage* shadowTexture);
    // A thrown item hit the enemy (only when CanBeDamaged said so).
    virtual void Damage() {}
    virtual bool CanBeDamaged(const EffectObject& effect) const;
    // The script's SetState on the enemy.
    virtual void SetState(int32_t state) { (void)state; }
    // A thrown item lies still somewhere in the room.
    virtual void NoticeItem(EffectObject* item) { (void)item; }
    virtual Vector3 GetFocusPoint() const;
    virtual float GetGrabRange() const { return 12.0f; }

    // Hooks 0 and 1 end the enemy (it disables itself after the call); hook 3 does not.
    void RunHook0();
    void RunHook1();
    void RunHook3();
    // Runs the function at once with the enemy's name as its argument; an empty name calls
    // nothing.
    void CallScript(const char* function);

    // Placed at once; the next collision move looks its path up.
    void Warp(const Vector3& point);
    void StartMove(float speed, const Vector3& target);
    void StartRotate(const Vector3& delta, int32_t steps);
    void StartColor(const float colour[4], int32_t steps);

    // CollisionMover.
    void SetPosition(const Vector3& point, int32_t cell, bool grounded) override;
    float GetRadius() const override { return 2.5f; }
    float GetHeight() const override { return 15.0f; }
    float GetStepHeight() const override;

    // ActionObjectBase: the base step of every frame (each kind's update begins with it).
    void Update(DrawList& drawList, CameraManager& camera) override;
    bool IsEnable() const override { return enabled_; }
    void SetEnable(bool enable) override { enabled_ = enable; }
    const Vector3* GetPosition() const override { return &position_; }

    // AnimationAssistant.
    bool IsStopped() const override { return motion_.MoveSpeed() == 0.0f; }
    bool GetDir() const override { return facing_; }
    void SetDir(bool facing) override;

    // Copied within 31 bytes; compared within the 32-byte field.
    void SetName(const char* name);
    bool NameIs(const char* name) const;
    const char* Name() const { return name_; }
    int32_t GetType() const { return type_; }
    void SetType(int32_t type) { type_ = type; }
    // Hook numbers outside 0 to 3 are ignored (and read as empty).
    void SetHookName(int32_t index, const char* function);
    const char* HookName(int32_t index) const {
        return index >= 0 && index < kHookCount ? hookNames_[index] : "";
    }

    const Vector3& Position() const { return position_; }
    const Vector3& Velocity() const { return velocity_; }
    const Vector3& FacingVector() const { return facingVector_; }
    const Vector3& PathDirection() const { return pathDirection_; }
    const Vector3& Rotation() const { return rotation_; }
    const float* Colour() const { return colour_; }
    const float* LightColour() const { return light_; }
    bool IsGrounded() const { return grounded_; }
    float ShadowSize() const { return shadowSize_; }
    void SetShadowSize(float size) { shadowSize_ = size; }
    const Vector3& Home() const { return home_; }
    void SetHome(const Vector3& home) { home_ = home; }
    bool IsMoving() const { return motion_.IsMoving(); }
    ActorSprite* Sprite() const { return sprite_.get(); }
    EnemyObjectManager* Owner() const { return manager_; }
    // The draw-list key: z minus the draw priority.
    float SortKey() const { return position_.z - GetDrawPriority(); }
    DrawListNode& Node() { return node_; }

protected:
    class MainDrawNode : public DrawListNode {
    public:
        explicit MainDrawNode(EnemyObject& owner) : owner_(owner) {}
        void Draw(RenderContext& context, CameraManager& camera) override {
            owner_.DrawBody(context, camera);
        }
        void DrawShadow(RenderContext& context, TextureImage* shadowTexture) override {
            owner_.DrawShadow(context, shadowTexture);
        }
        float GetSortKey() const override { return owner_.SortKey(); }

    private:
        EnemyObject& owner_;
    };

    // A sprite player for the project, attached to the assistant under the same pack name.
    void AttachSprite(const char* project);
    // Draws the sprite at a point, turned to the camera, with the enemy's rotation and the
    // x scale +0.1 (positiveX) or -0.1.
    void DrawSprite(RenderContext& context, CameraManager& camera, const Vector3& at,
                    const float colour[4], bool positiveX, float zScale = 0.1f);
    // A walking move of the given step against the field's paths and walls (never off a
    // path).
    void MoveWithCollision(const Vector3& step);
    // The facing that looks at a point: false when it lies at greater x, true when smaller,
    // unchanged when level.
    bool FacingTowards(float x) const;
    bool IsFacing(float x) const;
    void Face(float x) { SetDir(FacingTowards(x)); }
    void AdvanceSprite();

    EnemyTarget* Player() const { return player_; }
    ScriptHooks* Hooks() const { return scriptHooks_; }
    ActionField* Field() const { return field_; }
    EffectObjectManager* Effects() const { return effects_; }
    TlShape* Quad() const { return quad_; }

    Vector3 position_{0, 0, 0};
    Vector3 velocity_{0, 0, 0};
    Vector3 facingVector_{1, 0, 0};
    Vector3 pathDirection_{-1, 0, 0};
    Vector3 rotation_{0, 0, 0};
    float light_[4] = {0, 0, 0, 1};
    bool enabled_ = false;
    bool facing_ = false;
    bool grounded_ = false;
    float shadowSize_ = kShadowSize;
    char name_[kNameBytes] = {};
    int32_t type_ = 0;
    char hookNames_[kHookCount][kNameBytes] = {};
    float colour_[4] = {1, 1, 1, 1};
    ScriptMotion motion_;
    Vector3 home_{0, 0, 0};
    TlShape* quad_ = nullptr;
    std::unique_ptr<ActorSprite> sprite_;
    EnemyObjectManager* manager_ = nullptr;
    SharedState* sharedState_ = nullptr;
    ActionField* field_ = nullptr;
    CollisionManager* collision_ = nullptr;
    ScriptHooks* scriptHooks_ = nullptr;
    EnemyTarget* player_ = nullptr;
    EffectObjectManager* effects_ = nullptr;
    MainDrawNode node_;
};

// One entry of a kind's animation table: its name and the index that plays when it ends
// (-1: none, the animation stays on its last frame).
struct EnemyAnimation {
    const char* name;
    int8_t followUp;
};

class IndexedEnemyObject : public EnemyObject {
public:
    // The index and its follow-up from the table (both -1 for a name not in it), then the
    // assistant's play.
    void PlayAnime(const char* name, int32_t loop) override;
    // The table's name at index (ignored outside the table).
    void PlayIndex(int32_t index, int32_t loop = 1);
    int32_t AnimationIndex() const { return animationIndex_; }
    int32_t PendingIndex() const { return pendingIndex_; }
    void SetPendingIndex(int32_t index) { pendingIndex_ = index; }
    // The current frame (truncated) and frame count of the sprite; 0 without one.
    int32_t Frame() const;
    int32_t Frames() const;

protected:
    explicit IndexedEnemyObject(std::span<const EnemyAnimation> table) : table_(table) {}
    // The follow-up, once the current animation shows its last frame.
    void PlayPendingAtEnd();
    // The body with its colour times the field's light.
    void DrawLitBody(RenderContext& context, CameraManager& camera);

    std::span<const EnemyAnimation> table_;
    int32_t animationIndex_ = -1;
    int32_t pendingIndex_ = -1;
};
