#pragma once

// The short-lived actor of the game: smoke, splashes, debris, sparks and the item the player
// throws. An effect lives while its life is above 0: each update it ages, moves by its
// velocity and gravity (with or without the field's collision), spins, grows, bounces off
// its floor height, takes the field's light and fades in and out over its life. Thrown items
// (item numbers 1 to 3) hurt the enemies they touch, shatter or vanish when they hit
// something, and item 3 bounces and can be found by the dog.
//
// The effect manager owns a fixed pool of them; the action-object manager updates the ones
// it was handed while they are enabled.

#include <cstdint>

#include "game/actors/action_object.h"
#include "game/field/collision.h"
#include "game/field/draw_list.h"

class EffectObjectManager;

class EffectObject : public CollisionMover, public ActionObjectBase {
public:
    static constexpr float kNoFloor = kLowestFloat;
    static constexpr int32_t kDefaultLife = 300;
    // Look bits 8 to 15: 0 an item picture, 1 a piece of the effect model.
    static constexpr int32_t kLookItemPicture = 0x000;
    static constexpr int32_t kLookModelPiece = 0x100;
    // Thrown items: 1 shatters, 2 vanishes, 3 bounces and does not age.
    static constexpr int32_t kItemShatters = 1;
    static constexpr int32_t kItemVanishes = 2;
    static constexpr int32_t kItemBounces = 3;
    static constexpr int32_t kShatterFragments = 6;
    static constexpr int32_t kFragmentLife = 30;
    static constexpr int32_t kShatterSound = 12;
    static constexpr int32_t kKnockSound = 105;

    EffectObject();
    ~EffectObject() override = default;

    // Everything to its start values (see the source) with the manager's links.
    void Reset(EffectObjectManager* manager);

    // ActionObjectBase.
    void Update(DrawList& drawList, CameraManager& camera) override;
    bool IsEnable() const override { return life > 0; }
    // A dead effect switched on gets a single update of life.
    void SetEnable(bool enable) override { life = enable ? 1 : 0; }
    const Vector3* GetPosition() const override { return &position; }

    // CollisionMover: landing and wall contact (see the source).
    void SetPosition(const Vector3& point, int32_t cell, bool grounded) override;
    void CollideRecord(const CollisionWall& wall, int32_t index, const Vector3& at,
                       Vector3& step) override;
    float GetRadius() const override { return 2.0f; }
    float GetHeight() const override { return 2.0f; }

    // Damages the first enemies whose box holds the effect and offers a resting item 3 to
    // every enemy that notices items.
    void HitEnemies();
    // Ends the effect: item 1 shatters into fragments, items 2 and 3 knock.
    void Break();
    // The body: the item picture turned to the camera or the effect-model piece.
    void Draw(RenderContext& context, CameraManager& camera);

    // The fade factor of this update (the light's alpha).
    float FadeFactor() const { return light[3]; }
    int32_t Kind() const { return (look >> 8) & 0xFF; }
    int32_t Picture() const { return look & 0xFF; }
    EffectObjectManager* Manager() const { return manager_; }
    DrawListNode& Node() { return node_; }

    Vector3 position{0, 0, 0};
    // Per update; y is the vertical speed.
    Vector3 velocity{0, 0, 0};
    float gravity = 0.0f;
    // Euler angles in radians.
    Vector3 rotation{0, 0, 0};
    Vector3 spin{0, 0, 0};
    Vector3 scale{1, 1, 1};
    Vector3 growth{0, 0, 0};
    float colour[4] = {1, 1, 1, 1};
    // RGB: the field's light at the position; A: the fade factor.
    float light[4] = {1, 1, 1, 1};
    int32_t life = 0;
    int32_t fullLife = 0;
    int32_t look = 0;
    int32_t fadeIn = 0;
    int32_t fadeOut = 0;
    float floor = kNoFloor;
    // Render blend type while drawn; 0 keeps the normal blend.
    int32_t blend = 0;
    bool alignToVelocity = false;
    int32_t itemNumber = 0;
    bool collides = false;
    bool hitsEnemies = false;
    bool wallBounce = false;

private:
    class MainDrawNode : public DrawListNode {
    public:
        explicit MainDrawNode(EffectObject& owner) : owner_(owner) {}
        void Draw(RenderContext& context, CameraManager& camera) override {
            owner_.Draw(context, camera);
        }
        float GetSortKey() const override { return owner_.position.z; }

    private:
        EffectObject& owner_;
    };

    void PlaySound(int32_t index);

    EffectObjectManager* manager_ = nullptr;
    MainDrawNode node_;
};
