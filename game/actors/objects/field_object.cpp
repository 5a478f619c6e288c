/*
 * Runs an object placed in the field, shown as a shared mesh, a sprite, an item symbol or a mix of
 * these. Read fills it from its record and resets its running state, after which a sprite or
 * symbol can be attached. Update steps the motion, takes the light at the object's place, advances
 * the animation and puts the object on the draw list; the draw methods then use the position,
 * colour and symbol phase it left. The two hook methods hand the object's name and the word Player
 * to the scripts.
 */
#include "game/actors/objects/field_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "game/actors/ground_shadow.h"
#include "game/actors/objects/script_hooks.h"
#include "game/field/action_field.h"
#include "game/field/camera.h"
#include "game/script/script_value.h"
#include "render/model.h"
#include "render/render_context.h"
#include "render/shape.h"

namespace {

constexpr float kFrameSeconds = 1.0f / 30.0f;
// One cycle of the symbol takes about 100 updates.
constexpr float kSymbolPhaseStep = 0.01f;

// Copies a name of a 32-byte field; the copy always ends inside its field.
void CopyName(char* out, const char* in) {
    // At most 31 characters are taken and the rest is zeroed, so the result is terminated and no
    // old bytes stay behind. A null name gives an empty one.
    const size_t length = in ? strnlen(in, FieldObject::kNameBytes - 1) : 0;
    if (length > 0)
        std::memcpy(out, in, length);
    std::memset(out + length, 0, FieldObject::kNameBytes - length);
}

void Rotate(RenderContext& context, const Vector3& rotation) {
    Matrix44 r;
    r.SetRotation(rotation.x, rotation.y, rotation.z);
    context.model.Multiply(r);
}

}  // namespace

FieldObject::FieldObject() : drawNode_(*this) {}

FieldObject::~FieldObject() = default;

// Has to come before AttachSprite and AttachItemSymbol: it sets the shadow size back to 0, drops
// the symbol texture and decides whether the object is an item symbol at all.
void FieldObject::Read(const FieldObjectRecord& record, ActionField* owner) {
    owner_ = owner;
    CopyName(name_, record.name);
    position_ = record.position;
    rotation_ = record.rotation;
    CopyName(modelName_, record.modelName);
    meshIndex_ = record.meshIndex;
    fileValue_ = record.fileValue;
    std::copy(record.colour, record.colour + 4, colour_);
    std::fill(light_, light_ + 4, 1.0f);
    CopyName(checkHook_, record.checkHook);
    CopyName(eventHook_, record.eventHook);
    argumentCount_ = record.argumentCount;
    // The reader keeps exactly as many texts as a positive count claims and the bytes hold;
    // the list, not the count, is what the hooks read.
    arguments_ = record.arguments;
    // A text that fills all 32 bytes has no end of its own, and the event hook receives these as
    // plain C strings.
    for (auto& argument : arguments_)
        argument[kNameBytes - 1] = '\0';

    active_ = true;
    direction_ = false;
    shadowScale_ = 0.0f;
    symbolPhase_ = 0.0f;
    symbolTexture_ = nullptr;
    commonModel_ = nullptr;
    itemSymbol_ = std::strcmp(modelName_, kItemSymbolModel) == 0;
    // A model name found among the owner's common meshes replaces the record's mesh index, which
    // then counts within the common model. Without an owner the record's index stays.
    const int32_t common = owner ? owner->FindCommonMesh(modelName_) : -1;
    if (common != -1) {
        meshIndex_ = common;
        commonModel_ = &owner->CommonModel();
        if (modelName_[0] == 'i')
            itemSymbol_ = true;
    }
    ownFootstep_ = std::strcmp(modelName_, kOwnFootstepModel) == 0;
    motion_.Reset();
}

void FieldObject::Release() {
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<std::array<char, kNameBytes>>().swap(arguments_);
    argumentCount_ = 0;
    active_ = false;
    // The assistant lets go of the sprite before it is destroyed, so it is not left with a
    // dangling pointer.
    SetPlayer(nullptr);
    sprite_.reset();
}

void FieldObject::SetMoveTarget(float speed, const Vector3& target) {
    motion_.StartMove(position_, speed, target);
}

void FieldObject::AddRotation(const Vector3& delta, int32_t frames) {
    // A negative frame count turns a field object at once, where an enemy's stays unstepped.
    motion_.StartRotate(rotation_, delta, std::max(frames, 0));
}

void FieldObject::SetColorTo(const float colour[4], int32_t frames) {
    motion_.StartColour(colour_, colour, frames);
}

int32_t FieldObject::CallCheckHook(ScriptHooks& hooks) const {
    if (!HasCheckHook())
        return 0;
    const char* arguments[2] = {name_, "Player"};
    const std::string result = hooks.Call(checkHook_, arguments);
    // A missing hook and an empty answer both read as 0.
    return result.empty() ? 0 : ReadScriptInt(result);
}

void FieldObject::StartEventHook(ScriptHooks& hooks) const {
    if (eventHook_[0] == '\0')
        return;
    const char* arguments[2 + kMaxEventArguments] = {name_, "Player"};
    // Texts beyond kMaxEventArguments are dropped, as the array has room for just that many after
    // the two fixed arguments.
    const size_t extra = std::min(arguments_.size(), size_t(kMaxEventArguments));
    for (size_t i = 0; i < extra; ++i)
        arguments[2 + i] = arguments_[i].data();
    hooks.Start(eventHook_, std::span<const char* const>(arguments, 2 + extra));
}

void FieldObject::AttachSprite(const char* project, ActorSpriteSource& source, TlShape* plane) {
    std::unique_ptr<ActorSprite> sprite = source.Create(project);
    // If the source has no such project, an earlier sprite, its plane and the shadow size all stay
    // as they were.
    if (!sprite)
        return;
    sprite_ = std::move(sprite);
    plane_ = plane;
    SetPlayer(sprite_.get());
    SetPackName(project);
    // An object without a sprite keeps the 0 from Read and so casts no shadow.
    shadowScale_ = kSpriteShadowScale;
}

void FieldObject::AttachItemSymbol(TlShape* plane, TextureImage* texture) {
    if (!itemSymbol_)
        return;
    plane_ = plane;
    symbolTexture_ = texture;
}

void FieldObject::Update(DrawList& drawList, CameraManager& camera) {
    // The motion and the symbol phase go on while the object is inactive; light, animation and
    // drawing do not.
    motion_.Step(position_, rotation_, colour_);
    bool listed = false;
    if (active_) {
        if (owner_) {
            const std::array<float, 4> light =
                owner_->LightAt({position_.x, position_.y + 8.0f, position_.z});
            std::copy(light.begin(), light.end(), light_);
        }
        // The object's own footstep kind wins over the field's, and without an owner there is
        // none.
        const int32_t footstep =
            ownFootstep_ ? kOwnFootstepKind : (owner_ ? owner_->FootstepKind() : -1);
        AnimationAssistant::Update(position_, &camera, footstep);
        if (sprite_) {
            sprite_->Advance(kFrameSeconds);
            if (active_)
                listed = drawList.Add(&drawNode_);
        }
    }
    if (itemSymbol_) {
        symbolPhase_ += kSymbolPhaseStep;
        // Subtracting 1 keeps the remainder, so the cycle does not drift: 1.005 goes on from
        // 0.005.
        if (symbolPhase_ >= 1.0f)
            symbolPhase_ -= 1.0f;
        // One node per object: its draw shows the sprite and the symbol together.
        if (active_ && !commonModel_ && !listed)
            drawList.Add(&drawNode_);
    }
}

std::array<float, 4> FieldObject::DrawnColour() const {
    std::array<float, 4> c;
    for (int i = 0; i < 4; ++i)
        c[size_t(i)] = colour_[i] * light_[i];
    if (itemSymbol_ && commonModel_) {
        // The tenth power keeps the blend near 0 for most of the cycle and lifts it sharply around
        // the wrap: phase 0.5 gives 0, 0.05 gives 0.9 to the tenth, about 0.35, and 0 gives the
        // full flash colour.
        const float m = std::pow(std::fabs((symbolPhase_ - 0.5f) * 2.0f), 10.0f);
        static constexpr float kFlash[4] = {0.2f, 0.2f, 0.2f, 1.0f};
        for (int i = 0; i < 4; ++i)
            c[size_t(i)] = c[size_t(i)] * (1.0f - m) + kFlash[i] * m;
    }
    return c;
}

int32_t FieldObject::SymbolCell(float phase) {
    // The nine cells run twice a cycle with a rest on cell 0 after each run. Phase 0.05 gives 3,
    // phase 0.55 gives 39 and so 3 again, and phase 0.2 gives 14, which rests on 0.
    const int32_t a = int32_t(std::floor(phase * 72.0f)) % 36;
    return (a >= 0 && a < 9) ? a : 0;
}

void FieldObject::DrawCommonModel(RenderContext& context) {
    if (!commonModel_)
        return;
    context.PushMatrix();
    context.Translate(position_);
    Rotate(context, rotation_);
    context.UploadModelMatrix();
    const std::array<float, 4> c = DrawnColour();
    context.SetColor(c[0], c[1], c[2], c[3]);
    if (meshIndex_ >= 0 && meshIndex_ < commonModel_->meshCount && commonModel_->meshes)
        commonModel_->meshes[meshIndex_].Draw(context);
    context.PopMatrix();
}

void FieldObject::DrawSprite(RenderContext& context, CameraManager& camera) {
    if (sprite_ && plane_) {
        const std::array<float, 4> c = DrawnColour();
        context.PushMatrix();
        context.Translate(position_);
        // Undoing the camera's rotation turns the sprite to face the viewer; the object's own
        // rotation then applies within that plane of view.
        context.model.Multiply(camera.inverseViewRotation);
        Rotate(context, rotation_);
        // Ten project units make one field unit. The negative y turns the project's downward axis
        // up, and the sign of x mirrors the sprite by direction.
        context.Scale({direction_ ? 0.1f : -0.1f, -0.1f, 0.1f});
        context.UploadModelMatrix();
        sprite_->Draw(context, *plane_, c.data());
        context.PopMatrix();
    }
    // Items with a common model are left out, since DrawnColour makes their mesh flash instead.
    if (itemSymbol_ && plane_ && !commonModel_) {
        const int32_t b = SymbolCell(symbolPhase_);
        context.SetUseTexture(1);
        context.BindTexture(symbolTexture_);
        context.SetBlendMode(1);
        Matrix44 uv;
        uv.SetIdentity();
        uv.m[0] = 0.3125f;
        uv.m[5] = 0.3125f;
        // Cells run left to right, three to a row, with rows going down from v 0.6875. Cell 4 is
        // column 1 of row 1, at u 0.3125 and v 0.375.
        uv.m[12] = float(b % 3) * 0.3125f;
        uv.m[13] = 0.6875f - float(b / 3) * 0.3125f;
        SetUVMatrix(uv);
        context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        context.PushMatrix();
        context.Translate({position_.x, position_.y + 2.5f, position_.z});
        context.model.Multiply(camera.inverseViewRotation);
        Rotate(context, rotation_);
        context.Scale({5.0f, 5.0f, 1.0f});
        context.UploadModelMatrix();
        plane_->Draw();
        context.PopMatrix();
        // The draws after this one expect whole textures again.
        SetUVMatrix(Matrix44::GetIdentity());
        context.SetBlendMode(0);
    }
}

void FieldObject::DrawShadow(RenderContext& context, TextureImage* shadowTexture) {
    if (plane_)
        DrawGroundShadow(context, shadowTexture, *plane_, position_, shadowScale_);
}

bool FieldObject::NameIs(const char* name) const {
    // The compare stops at the field's 32 bytes, and a null name matches nothing.
    return name && std::strncmp(name_, name, kNameBytes) == 0;
}
