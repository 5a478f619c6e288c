/*
 * Carries an enemy from set-up to drawing. Setup copies the manager's links into raw pointers,
 * Update advances the scripted motion and samples the light, and the draw calls use the resulting
 * position, rotation and colour. Setup has to run before AttachSprite, which asks the manager for
 * the sprite source, and before drawing, which needs the manager's quad. Collision results come
 * back through SetPosition, which stores position, path cell and ground flag together. The indexed
 * class maps an animation name to a table row and moves on to that row's follow-up at the last
 * frame.
 */
#include "game/actors/enemies/enemy.h"

#include <cstring>

#include "game/actors/enemies/enemy_manager.h"
#include "game/actors/ground_shadow.h"
#include "game/actors/objects/script_hooks.h"
#include "game/field/action_field.h"
#include "game/field/camera.h"
#include "render/render_context.h"
#include "render/shape.h"

namespace {

// Copies at most 31 bytes and zeroes the rest of the 32-byte field, so the result is terminated
// even for a longer name: of 40 characters the first 31 stay. Null gives an empty name.
void CopyName(char* out, const char* in) {
    const size_t length = in ? strnlen(in, EnemyObject::kNameBytes - 1) : 0;
    if (length > 0)
        std::memcpy(out, in, length);
    std::memset(out + length, 0, EnemyObject::kNameBytes - length);
}

}  // namespace

EnemyObject::EnemyObject() : node_(*this) {}

EnemyObject::~EnemyObject() {
    SetPlayer(nullptr);
}

void EnemyObject::Setup(EnemyObjectManager& manager) {
    const EnemyObjectManager::Links& links = manager.GetLinks();
    manager_ = &manager;
    sharedState_ = links.sharedState;
    field_ = links.field;
    collision_ = links.field ? &links.field->Collision() : nullptr;
    scriptHooks_ = links.hooks;
    player_ = links.player;
    effects_ = links.effects;
    quad_ = &manager.QuadShape();
    // These two match facing_ = false: SetDir(false) turns the path direction {-1, 0, 0} into the
    // same {1, 0, 0}.
    facingVector_ = {1, 0, 0};
    pathDirection_ = {-1, 0, 0};
    rotation_ = {0, 0, 0};
    light_[0] = light_[1] = light_[2] = 0.0f;
    light_[3] = 1.0f;
    enabled_ = true;
    facing_ = false;
    shadowSize_ = kShadowSize;
    motion_.Reset();
    for (float& c : colour_)
        c = 1.0f;
    for (auto& hook : hookNames_)
        hook[0] = '\0';
}

void EnemyObject::ReleaseResources() {
    enabled_ = false;
    // The assistant lets go of the sprite before the sprite is destroyed, so it is not left with a
    // dangling pointer.
    SetPlayer(nullptr);
    sprite_.reset();
}

bool EnemyObject::CanBeDamaged(const EffectObject& effect) const {
    (void)effect;
    return IsEnable();
}

Vector3 EnemyObject::GetFocusPoint() const {
    return {position_.x, position_.y + 8.0f, position_.z};
}

void EnemyObject::CallScript(const char* function) {
    if (!function || function[0] == '\0' || !scriptHooks_)
        return;
    const char* arguments[1] = {name_};
    scriptHooks_->Call(function, arguments);
}

// The enemy is still enabled while its script starts, and it is disabled afterwards even when the
// hook name is empty and nothing was called.
void EnemyObject::RunHook0() {
    CallScript(hookNames_[0]);
    SetEnable(false);
}

void EnemyObject::RunHook1() {
    CallScript(hookNames_[1]);
    SetEnable(false);
}

void EnemyObject::RunHook3() {
    CallScript(hookNames_[3]);
}

void EnemyObject::Warp(const Vector3& point) {
    position_ = point;
    pathIndex = -1;
}

void EnemyObject::StartMove(float speed, const Vector3& target) {
    motion_.StartMove(position_, speed, target);
}

void EnemyObject::StartRotate(const Vector3& delta, int32_t steps) {
    motion_.StartRotate(rotation_, delta, steps);
}

void EnemyObject::StartColor(const float colour[4], int32_t steps) {
    motion_.StartColour(colour_, colour, steps);
}

void EnemyObject::SetPosition(const Vector3& point, int32_t cell, bool grounded) {
    position_ = point;
    pathIndex = cell;
    grounded_ = grounded;
    if (grounded)
        velocity_.y = 0.0f;
}

// Steps of up to 4 units are granted only on the ground and while not moving upwards; a rising or
// airborne enemy gets 0.
float EnemyObject::GetStepHeight() const {
    return (grounded_ && velocity_.y <= 0.0f) ? 4.0f : 0.0f;
}

// The vector is worked out from the path direction of this moment. When Update later takes a new
// path direction from the camera, facingVector_ keeps the old one until SetDir is called again.
void EnemyObject::SetDir(bool facing) {
    facing_ = facing;
    facingVector_ =
        facing ? pathDirection_ : Vector3{-pathDirection_.x, pathDirection_.y, -pathDirection_.z};
}

void EnemyObject::Update(DrawList& drawList, CameraManager& camera) {
    (void)drawList;
    // The motion goes first so that the light below is sampled where the enemy stands in this
    // frame.
    motion_.Step(position_, rotation_, colour_);
    pathDirection_ = camera.PathDirection();
    if (field_) {
        const std::array<float, 4> light = field_->LightAt(GetFocusPoint());
        for (int i = 0; i < 4; ++i)
            light_[i] = light[size_t(i)];
    }
}

void EnemyObject::SetName(const char* name) {
    CopyName(name_, name);
}

bool EnemyObject::NameIs(const char* name) const {
    return name && std::strncmp(name_, name, kNameBytes) == 0;
}

void EnemyObject::SetHookName(int32_t index, const char* function) {
    if (index >= 0 && index < kHookCount)
        CopyName(hookNames_[index], function);
}

// Without a manager or a sprite source the sprite stays null; the enemy then draws no body, and
// its frame queries answer 0.
void EnemyObject::AttachSprite(const char* project) {
    ActorSpriteSource* source = manager_ ? manager_->GetLinks().sprites : nullptr;
    sprite_ = source ? source->Create(project) : nullptr;
    SetPlayer(sprite_.get());
    SetPackName(project);
}

void EnemyObject::AdvanceSprite() {
    if (sprite_)
        sprite_->Advance(kFrameSeconds);
}

void EnemyObject::MoveWithCollision(const Vector3& step) {
    // Stored before the move because GetStepHeight reads velocity_.y and SetPosition may clear it,
    // and the collision manager receives this object as its mover.
    velocity_ = step;
    if (collision_)
        collision_->Move(position_, step, pathIndex, *this, false);
}

bool EnemyObject::FacingTowards(float x) const {
    if (x > position_.x)
        return false;
    if (x < position_.x)
        return true;
    return facing_;
}

bool EnemyObject::IsFacing(float x) const {
    return FacingTowards(x) == facing_;
}

void EnemyObject::DrawSprite(RenderContext& context, CameraManager& camera, const Vector3& at,
                             const float colour[4], bool positiveX, float zScale) {
    if (!sprite_ || !quad_)
        return;
    context.PushMatrix();
    context.Translate(at);
    // Undoing the view rotation turns the sprite to the camera; the enemy's own rotation follows,
    // so it acts within that camera-facing frame.
    context.model.Multiply(camera.inverseViewRotation);
    Matrix44 r;
    r.SetRotation(rotation_.x, rotation_.y, rotation_.z);
    context.model.Multiply(r);
    // A sprite point at (50, 20) lands at (5, -2) with positiveX and at (-5, -2) without, which
    // mirrors the body for the two facings.
    context.Scale({positiveX ? 0.1f : -0.1f, -0.1f, zScale});
    context.UploadModelMatrix();
    sprite_->Draw(context, *quad_, colour);
    context.PopMatrix();
}

void EnemyObject::DrawBody(RenderContext& context, CameraManager& camera) {
    DrawSprite(context, camera, position_, colour_, facing_);
}

void EnemyObject::DrawShadow(RenderContext& context, TextureImage* shadowTexture) {
    if (quad_)
        DrawGroundShadow(context, shadowTexture, *quad_, position_, shadowSize_);
}

// Both indexes are cleared first, so a null name or one outside the table still plays but has no
// follow-up. The first row with the name wins.
void IndexedEnemyObject::PlayAnime(const char* name, int32_t loop) {
    animationIndex_ = -1;
    pendingIndex_ = -1;
    if (name) {
        for (size_t i = 0; i < table_.size(); ++i) {
            if (std::strcmp(table_[i].name, name) == 0) {
                animationIndex_ = int32_t(i);
                pendingIndex_ = table_[i].followUp;
                break;
            }
        }
    }
    EnemyObject::PlayAnime(name, loop);
}

void IndexedEnemyObject::PlayIndex(int32_t index, int32_t loop) {
    if (index >= 0 && size_t(index) < table_.size())
        PlayAnime(table_[size_t(index)].name, loop);
}

int32_t IndexedEnemyObject::Frame() const {
    return sprite_ ? int32_t(sprite_->CurrentFrame()) : 0;
}

int32_t IndexedEnemyObject::Frames() const {
    return sprite_ ? sprite_->FrameCount() : 0;
}

// PlayIndex ends in PlayAnime, which loads the next row's follow-up. Two rows that name each other
// therefore alternate, and a row that names itself repeats.
void IndexedEnemyObject::PlayPendingAtEnd() {
    if (pendingIndex_ != -1 && sprite_ && AtLastFrame(*sprite_))
        PlayIndex(pendingIndex_, 1);
}

// Setup leaves the light at {0, 0, 0, 1}, so the colour channels stay black until Update has
// sampled a field.
void IndexedEnemyObject::DrawLitBody(RenderContext& context, CameraManager& camera) {
    float c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = colour_[i] * light_[i];
    DrawSprite(context, camera, position_, c, facing_);
}
