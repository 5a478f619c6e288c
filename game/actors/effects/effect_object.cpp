/*
 * Runs the life of one pooled effect, from its reset through its updates to its drawing. Each
 * update ages it, changes its velocity and turn, moves it, works out light and fade, and lists its
 * draw node if it still lives; the node later calls back into Draw. With collision on, the field's
 * Move gets the effect as its mover, and landings and wall contacts are answered in SetPosition
 * and CollideRecord, which may break it in mid-update. Life is the one switch: at 0 the effect
 * counts as disabled.
 */
#include "game/actors/effects/effect_object.h"

#include <algorithm>
#include <cmath>

#include "game/actors/effects/effect_object_manager.h"
#include "game/actors/enemies/enemy.h"
#include "game/actors/enemies/enemy_manager.h"
#include "game/field/action_field.h"
#include "game/field/camera.h"
#include "render/render_context.h"
#include "ui/kit/common_ui.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
// The item pictures are drawn 24 units wide; this brings them to world size.
constexpr float kPictureScale = 0.078125f;
// Slower than this a bouncing item counts as lying still.
constexpr float kRestingSpeed = 0.1f;

// This far below the lowest path a thrown item has fallen out of the room.
constexpr float kFallenOutDepth = 200.0f;

float Length(const Vector3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// True once the point lies far below every path of the field (false without paths).
bool FallenOut(const CollisionManager& collision, const Vector3& at) {
    const std::vector<CollisionRecord>& records = collision.Records();
    if (records.empty())
        return false;
    // Starts high so that the records can only lower it. With the lowest end at y -50, an item
    // counts as fallen out below -250.
    float lowest = kHighestFloat;
    for (const CollisionRecord& r : records)
        lowest = std::min({lowest, r.a.y, r.b.y});
    return at.y < lowest - kFallenOutDepth;
}

}  // namespace

// The node keeps a reference to this very object and the draw list takes the node's address, so an
// effect must stay where it was built.
EffectObject::EffectObject() : node_(*this) {}

// Leaves the effect alive, which keeps its pool entry taken until its life reaches 0. The manager
// set here is the effect manager; the one that lists the object is kept apart from it and is not
// touched.
void EffectObject::Reset(EffectObjectManager* manager) {
    position = velocity = rotation = spin = growth = {0, 0, 0};
    gravity = 0.0f;
    scale = {1, 1, 1};
    std::fill(colour, colour + 4, 1.0f);
    std::fill(light, light + 4, 1.0f);
    life = fullLife = kDefaultLife;
    look = fadeIn = fadeOut = blend = itemNumber = 0;
    alignToVelocity = collides = hitsEnemies = wallBounce = false;
    floor = kNoFloor;
    pathIndex = -1;
    manager_ = manager;
}

void EffectObject::PlaySound(int32_t index) {
    CameraManager* camera = manager_ ? manager_->GetLinks().camera : nullptr;
    if (camera)
        camera->PlaySound3D(index, position);
}

void EffectObject::Update(DrawList& drawList, CameraManager& camera) {
    (void)camera;
    // The bouncing item keeps its life, so its end comes from Break, from falling out or from
    // being switched off.
    if (itemNumber != kItemBounces)
        life = std::max(life - 1, 0);
    // Gravity goes in before the move, so this update already travels at the new speed.
    velocity.y += gravity;
    rotation.x += spin.x;
    rotation.y += spin.y;
    rotation.z += spin.z;
    scale.x += growth.x;
    scale.y += growth.y;
    scale.z += growth.z;
    // Angle 0 points straight up, and velocity (1, 0) gives a quarter turn, -pi/2. This replaces
    // whatever the z spin has added.
    if (alignToVelocity)
        rotation.z = std::atan2(-velocity.x, velocity.y);

    ActionField* field = manager_ ? manager_->GetLinks().field : nullptr;
    if (collides && field) {
        // Free: off every path the effect flies on.
        field->Collision().Move(position, velocity, pathIndex, *this, true);
        HitEnemies();
        // Off the end of a path nothing stops the fall, and an item that never ages would
        // hold its pool entry for good.
        if (itemNumber == kItemBounces && FallenOut(field->Collision(), position))
            life = 0;
    } else {
        position.x += velocity.x;
        position.y += velocity.y;
        position.z += velocity.z;
    }
    // The lowest float stands for no floor. The bounce loses no speed: -1.5 becomes 1.5.
    if (floor > kNoFloor && position.y <= floor) {
        position.y = floor;
        velocity.y = -velocity.y;
    }
    if (field) {
        // The fourth value is left out because light[3] carries the fade.
        const std::array<float, 4> at = field->LightAt(position);
        light[0] = at[0];
        light[1] = at[1];
        light[2] = at[2];
    }
    // With a full life of 30, fade in 10 and fade out 20, age 5 gives 0.5, age 10 gives 1 and age
    // 20 gives 0.5 again. Where the two overlap, the fade in wins.
    const int32_t age = fullLife - life;
    if (fadeIn > 0 && age < fadeIn)
        light[3] = float(age) / float(fadeIn);
    else if (fadeOut > 0 && life < fadeOut)
        light[3] = float(life) / float(fadeOut);
    else
        light[3] = 1.0f;
    if (IsEnable())
        drawList.Add(&node_);
}

void EffectObject::SetPosition(const Vector3& point, int32_t cell, bool grounded) {
    position = point;
    pathIndex = cell;
    if (!grounded)
        return;
    // Any other effect that lands is finished, even one with item number 0, which ends without a
    // sound.
    if (itemNumber != kItemBounces) {
        Break();
        return;
    }
    // Only a falling item reacts: velocity (1, -2) becomes (0.5, 0.4), so it hops on with less
    // speed.
    if (velocity.y < 0.0f) {
        velocity.y *= -0.2f;
        velocity.x *= 0.5f;
        rotation = spin = {0, 0, 0};
        // Only the first landing is heard, and from then on the item is harmless.
        if (hitsEnemies) {
            PlaySound(kKnockSound);
            hitsEnemies = false;
        }
    }
}

void EffectObject::CollideRecord(const CollisionWall& wall, int32_t index, const Vector3& at,
                                 Vector3& step) {
    (void)index;
    const Vector3 target{at.x + step.x, at.y + step.y, at.z + step.z};
    // Measured where the step would end, not where the effect is now. The negated form also treats
    // a NaN distance as no contact.
    if (!(SegmentDistance(wall.a, wall.b, target) < 1.0f))
        return;
    if (itemNumber == kItemBounces && wallBounce) {
        PlaySound(kKnockSound);
        // Both are turned, the step for this move and the velocity for later updates: 2 becomes
        // -0.8. With the flag cleared, a second contact breaks the item.
        step.x *= -0.4f;
        velocity.x *= -0.4f;
        wallBounce = false;
        hitsEnemies = false;
        return;
    }
    Break();
}

void EffectObject::HitEnemies() {
    EnemyObjectManager* enemies = manager_ ? manager_->GetLinks().enemies : nullptr;
    if (!enemies)
        return;
    const bool resting = itemNumber == kItemBounces && Length(velocity) < kRestingSpeed;
    for (int32_t i = 0; i < EnemyObjectManager::kSlotCount; ++i) {
        EnemyObject* enemy = enemies->Slot(i);
        if (!enemy || !enemy->IsEnable())
            continue;
        if (hitsEnemies && enemy->CanBeDamaged(*this)) {
            const Vector3& e = enemy->Position();
            // A radius of 10 reaches 5 to each side. The box stands on the enemy's position, and
            // depth z is not tested.
            const float halfWidth = enemy->GetRadius() * 0.5f;
            if (position.x >= e.x - halfWidth && position.x <= e.x + halfWidth &&
                position.y >= e.y && position.y <= e.y + enemy->GetHeight()) {
                enemy->Damage();
                Break();
            }
        }
        if (resting)
            enemy->NoticeItem(this);
    }
}

void EffectObject::Break() {
    // The life test prevents a second shatter when a wall contact has already broken the item in
    // this update and HitEnemies breaks it again.
    if (itemNumber == kItemShatters && life > 0) {
        PlaySound(kShatterSound);
        for (int32_t i = 0; i < kShatterFragments && manager_; ++i) {
            // This effect still has life here, so the pool cannot hand it back as its own
            // fragment. Reset gives a fragment item number 0, so it does not shatter in turn.
            EffectObject* fragment = manager_->Allocate();
            if (!fragment)
                break;
            fragment->life = fragment->fullLife = kFragmentLife;
            fragment->position = position;
            fragment->scale = {0.75f, 0.75f, 0.75f};
            const float vx = manager_->Random();
            const float vy = manager_->Random();
            const float vz = manager_->Random();
            // Draws of 0.5 give (0, 1, 0); depth gets a quarter of the sideways spread.
            fragment->velocity = {vx - 0.5f, vy + 0.5f, (vz - 0.5f) * 0.25f};
            fragment->gravity = -0.1f;
            fragment->rotation = {0, 0, kTwoPi * manager_->Random()};
            fragment->spin = {0, 0, manager_->Random() - 0.5f};
            // Add has already switched off a refused fragment, so stopping here leaves no pool
            // entry taken.
            if (!manager_->Add(fragment))
                break;
        }
    } else if (itemNumber == kItemVanishes || itemNumber == kItemBounces) {
        PlaySound(kKnockSound);
    }
    life = 0;
}

void EffectObject::Draw(RenderContext& context, CameraManager& camera) {
    CommonUi* ui = manager_ ? manager_->GetLinks().ui : nullptr;
    if (!ui)
        return;
    context.SetColor(colour[0] * light[0], colour[1] * light[1], colour[2] * light[2],
                     colour[3] * light[3]);
    if (blend != 0)
        context.SetBlendMode(blend);
    if (Kind() == 0) {
        context.PushMatrix();
        context.Translate(position);
        // Cancels the view's turn so that the picture faces the camera; its own rotation comes on
        // top.
        context.model.Multiply(camera.inverseViewRotation);
        Matrix44 r;
        r.SetRotation(rotation.x, rotation.y, rotation.z);
        context.model.Multiply(r);
        context.Scale({scale.x * kPictureScale, scale.y * kPictureScale, scale.z * kPictureScale});
        ui->DrawItemIcon(context, Picture(), {0.0f, 0.0f});
        context.PopMatrix();
        // The picture leaves its cell's texture matrix behind; later draws want whole
        // textures.
        SetUVMatrix(Matrix44::GetIdentity());
    } else if (Kind() == 1) {
        ui->DrawEffectModelPiece(context, Picture(), position, rotation, scale);
    }
    // The blend mode outlasts this draw, so it is put back for the next one.
    if (blend != 0)
        context.SetBlendMode(0);
}
