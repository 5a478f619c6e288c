// The player as the camera, the renderer and the save file see it: the camera target by
// mode and its clamp to the room, the body and shadow on the draw list, the additive lamp,
// the examine icon and the struggle prompt, and the 11-byte save block.

#include <algorithm>
#include <cmath>

#include "game/actors/player/player_math.h"
#include "game/actors/player/player_object.h"
#include "game/field/camera.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "ui/kit/common_ui.h"

using player_math::Add;

namespace {

constexpr float kHalfPi = 1.5707964f;

// A rotation about x (the shadow lies flat).
Matrix44 RotationX(float angle) {
    Matrix44 m;
    m.SetIdentity();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m.m[5] = c;
    m.m[6] = s;
    m.m[9] = -s;
    m.m[10] = c;
    return m;
}

void PutS32(uint8_t* out, int32_t value) {
    const uint32_t v = uint32_t(value);
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
    out[2] = uint8_t(v >> 16);
    out[3] = uint8_t(v >> 24);
}

int32_t GetS32(const uint8_t* in) {
    return int32_t(uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 |
                   uint32_t(in[3]) << 24);
}

// The lean moves back to the middle while the camera is close on a seizure or a wait.
bool EasesLean(int32_t mode) {
    return mode == 12 || mode == 13 || mode == 14 || mode == 17 || mode == 18 || mode == 19 ||
           mode == 20;
}

}  // namespace

// --- Camera ---

void PlayerObject::UpdateCameraTarget(const Vector3& position, CameraManager& camera) {
    Vector3 look;
    Vector3 eyeOffset;
    bool clamp = true;
    switch (mode_) {
        case kModeLadder:
            look = Add(position, {0.0f, 15.0f, 0.0f});
            eyeOffset = {0.0f, 0.0f, -40.0f};
            break;
        case kModeStruggle:
        case kModeLost:
        case kModeDown:
        case kModeHauled:
        case kModeDying:
        case kModeDead:
            look = Add(position, {0.0f, 12.0f, 0.0f});
            eyeOffset = {0.0f, 0.0f, -45.0f};
            break;
        case kModeWait:
            look = Add(position, {0.0f, 6.0f, 0.0f});
            eyeOffset = {0.0f, 0.0f, -40.0f};
            clamp = false;
            break;
        default:
            look = Add(position, {0.0f, 15.0f, 0.0f});
            eyeOffset = {0.0f, 6.0f, -66.0f};
            break;
    }
    if (EasesLean(mode_)) {
        if (camera.lean > 0.0f)
            camera.lean = std::max(camera.lean - 0.1f, 0.0f);
        else if (camera.lean < 0.0f)
            camera.lean = std::min(camera.lean + 0.1f, 0.0f);
    }
    if (clamp)
        look = ClampCameraPoint(look, camera.lean);
    lookAt_ = look;
    eye_ = Add(look, eyeOffset);
}

const CollisionRecord* PlayerObject::LastValidRecord() const {
    const CollisionManager* collision = Collision();
    if (!collision || lastValidGeneration_ != collision->Generation())
        return nullptr;
    return collision->Record(lastValidCell_);
}

Vector3 PlayerObject::ClampCameraPoint(const Vector3& point) const {
    return ClampCameraPoint(point, links_.camera ? links_.camera->lean : 0.0f);
}

Vector3 PlayerObject::ClampCameraPoint(const Vector3& point, float lean) const {
    const CollisionRecord* record = LastValidRecord();
    if (!record)
        return point;
    const float k = 7.0f * lean;
    // The bounds move with the lean as the view does, and the point is held at the moved
    // bound: holding it at the bound itself would jump the view outwards by up to the lean
    // as soon as the point crossed the moved one.
    const float upperX = record->cameraXMax + std::min(k, 0.0f);
    const float lowerX = record->cameraXMin + std::max(k, 0.0f);
    Vector3 out = point;
    if (out.x > upperX)
        out.x = upperX;
    else if (out.x < lowerX)
        out.x = lowerX;
    if (out.y > record->cameraYMax)
        out.y = record->cameraYMax;
    else if (out.y < record->cameraYMin)
        out.y = record->cameraYMin;
    return out;
}

// --- Drawing ---

void PlayerObject::MainDrawNode::Draw(RenderContext& context, CameraManager& camera) {
    PlayerObject& p = *owner_;
    if (!p.sprite_)
        return;
    context.PushMatrix();
    context.Translate(p.position_);
    context.model.Multiply(camera.inverseViewRotation);
    context.Scale({p.facing_ ? 0.1f : -0.1f, -0.1f, 0.1f});
    context.UploadModelMatrix();
    p.sprite_->Draw(context, p.centredQuad_, p.spriteColour_);
    context.PopMatrix();
}

void PlayerObject::MainDrawNode::DrawShadow(RenderContext& context, TextureImage* shadowTexture) {
    PlayerObject& p = *owner_;
    if (!p.shadowShown_ || !p.quadsBuilt_)
        return;
    context.BindTexture(shadowTexture);
    context.PushMatrix();
    context.Translate({p.position_.x, p.position_.y + 0.5f, p.position_.z});
    context.model.Multiply(RotationX(kHalfPi));
    context.Scale({10.0f, 10.0f, 1.0f});
    context.UploadModelMatrix();
    p.centredQuad_.Draw();
    context.PopMatrix();
}

float PlayerObject::MainDrawNode::GetSortKey() const {
    return owner_->position_.z - owner_->GetDrawPriority() - 0.1f;
}

PlayerLampPlan PlayerObject::LampPlan() const {
    PlayerLampPlan plan;
    if (!sprite_ || !(lampIntensity_ > 0.0f))
        return plan;
    plan.drawn = true;
    const float s = lampSwing_;
    const float i = lampIntensity_;
    if (s < 1.0f)
        plan.beamAlpha = (1.0f - std::fabs(s)) * i * 0.1f;
    if (s > 0.0f) {
        plan.glowAlpha = s * i * 0.1f;
        plan.coreAlpha = s * s * i * 0.1f;
    }
    return plan;
}

void PlayerObject::DrawLight(RenderContext& context, CameraManager& camera) {
    const PlayerLampPlan plan = LampPlan();
    if (!plan.drawn || !quadsBuilt_)
        return;
    context.SetUseTexture(1);
    context.BindTexture(&lightTexture_);
    // The whole texture: the program's UV matrix still holds whatever was drawn last with
    // it (a UI part's cell).
    SetUVMatrix(Matrix44::GetIdentity());
    // Additive: one and one for the colour, source alpha and one for the alpha. The colour
    // is added unweighed by its alpha, so the alpha is taken into the colour: (1, 1, 1, a)
    // is drawn as (a, a, a, a).
    context.SetBlendMode(7);
    if (lampSwing_ < 1.0f) {
        context.SetColor(plan.beamAlpha, plan.beamAlpha, plan.beamAlpha, plan.beamAlpha);
        context.PushMatrix();
        context.Translate(lampPosition_);
        context.model.Multiply(camera.inverseViewRotation);
        context.Scale({facing_ ? 10.0f : -10.0f, 10.0f, 10.0f});
        context.Translate({0.28125f, -0.09375f, 0.0f});
        context.UploadModelMatrix();
        centredQuad_.Draw();
        context.PopMatrix();
    }
    if (lampSwing_ > 0.0f) {
        context.SetColor(plan.glowAlpha, plan.glowAlpha, plan.glowAlpha, plan.glowAlpha);
        context.PushMatrix();
        context.Translate({lampPosition_.x + 0.5f, lampPosition_.y, lampPosition_.z});
        context.model.Multiply(camera.inverseViewRotation);
        context.PushMatrix();
        context.Scale({20.0f, 20.0f, 1.0f});
        context.UploadModelMatrix();
        centredQuad_.Draw();
        context.PopMatrix();
        context.SetColor(0.1f * plan.coreAlpha, 0.0f, 0.5f * plan.coreAlpha, plan.coreAlpha);
        context.Scale({5.0f, 0.1f, 1.0f});
        context.UploadModelMatrix();
        centredQuad_.Draw();
        context.PopMatrix();
    }
    context.SetBlendMode(0);
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

PlayerHudPlan PlayerObject::HudPlan() const {
    PlayerHudPlan plan;
    const bool closed = !links_.itemMenu || links_.itemMenu->IsFullyClosed();
    const bool examinable = objectInReach_ && checkResult_ > 1 && checkResult_ != 12 &&
                            (mode_ == kModeFree || mode_ == kModeLadder) && IsUprightAnime();
    // Upright belongs to the examine case alone: the struggle, the down and the wait are
    // never upright, and they ask for the icon too.
    const bool held = mode_ == kModeStruggle || mode_ == kModeDown || mode_ == kModeWait;
    plan.icon =
        (!controlLock_ && closed && (examinable || held)) || (objectInReach_ && iconPulse_ > 0.0f);
    plan.iconCell = checkResult_ - 2;
    if (plan.iconCell < 0 || plan.iconCell > 15)
        plan.iconCell = -1;
    plan.iconAlpha = iconAlpha_ * (iconPulse_ > 0.0f ? iconPulse_ : 1.0f);
    if (iconPulse_ > 0.0f)
        plan.pulseScale = 32.0f + 16.0f * (1.0f - iconPulse_ * iconPulse_);
    plan.promptState = promptState_;
    if (promptState_ == kPromptRunning) {
        plan.promptCell = (struggleCounter_ / 2) % 2;
        plan.promptGauge =
            struggleTarget_ > 0 ? float(strugglePresses_) / float(struggleTarget_) : 0.0f;
        if (pressFlash_ > 0)
            plan.promptFlashScale = float(pressFlash_) / 5.0f + 1.0f;
        plan.promptAlpha = 1.0f;
    } else if (promptState_ == kPromptWon || promptState_ == kPromptLost) {
        plan.promptAlpha = std::max(1.0f - float(struggleCounter_) / 20.0f, 0.0f);
    }
    return plan;
}

void PlayerObject::DrawHud(RenderContext& context, CameraManager& camera, bool padPresent) {
    const PlayerHudPlan plan = HudPlan();
    CommonUi* ui = links_.ui;
    if (!ui)
        return;
    ShaderProgram* program = CGraphic::GetInstance().GetCurrentProgram();
    if (plan.icon) {
        Vector3 screen{0.0f, 0.0f, 0.0f};
        camera.WorldToScreen(Add(position_, {0.0f, 19.0f, 0.0f}), &screen);
        const UiPoint anchor{screen.x, screen.y + 36.0f};
        context.SetColor(1.0f, 1.0f, 1.0f, plan.iconAlpha);
        UiPoint corner{};
        ui->DrawBalloon(context, 0, anchor, {18.0f, 18.0f}, 1.0f, 1u, &corner);
        if (program)
            CGraphic::GetInstance().SetCurrentProgram(program);
        if (plan.iconCell >= 0 && quadsBuilt_) {
            const int32_t column = plan.iconCell % 4;
            const int32_t row = plan.iconCell / 4;
            Matrix44 uv;
            uv.SetIdentity();
            uv.m[0] = 0.25f;
            uv.m[5] = 0.25f;
            uv.m[12] = float(column) * 0.25f;
            uv.m[13] = 1.0f - 0.25f - float(row) * 0.25f;
            context.SetUseTexture(1);
            context.BindTexture(&iconTexture_);
            SetUVMatrix(uv);
            const UiPoint centre{corner.x + 9.0f, corner.y + 9.0f};
            for (int pass = 0; pass < (plan.pulseScale > 0.0f ? 2 : 1); ++pass) {
                const float size = pass == 0 ? 18.0f : plan.pulseScale;
                if (pass == 1)
                    context.SetBlendMode(1);
                context.PushMatrix();
                context.Translate({centre.x, centre.y, 0.0f});
                // The mirrored quad on a screen whose y runs down would show the cell turned
                // half a turn; turned back, the icon stands as the sheet draws it.
                context.Scale({-size, -size, 1.0f});
                context.UploadModelMatrix();
                mirroredQuad_.Draw();
                context.PopMatrix();
            }
            context.SetBlendMode(0);
            SetUVMatrix(Matrix44::GetIdentity());
        }
    }
    if (plan.promptState != kPromptNone) {
        Vector3 screen{0.0f, 0.0f, 0.0f};
        camera.WorldToScreen(Add(position_, {0.0f, 4.0f, 0.0f}), &screen);
        const UiPoint at{std::clamp(screen.x, 70.0f, 330.0f), screen.y};
        context.SetColor(1.0f, 1.0f, 1.0f, plan.promptAlpha);
        if (plan.promptState == kPromptRunning) {
            ui->DrawPart(context, 0xA01, at, 0.0f, {1.0f, 1.0f}, {});
            ui->DrawPart(context, padPresent ? 0xA02 : 0xA08, at, 0.0f, {1.0f, 1.0f},
                         {float(plan.promptCell), 0.0f});
            ui->DrawPartGauge(context, 0xA03, at, plan.promptGauge);
            if (plan.promptFlashScale > 0.0f) {
                context.SetBlendMode(1);
                ui->DrawPart(context, 0xA05, at, 0.0f,
                             {plan.promptFlashScale, plan.promptFlashScale}, {});
                context.SetBlendMode(0);
            }
        } else {
            ui->DrawPart(context, plan.promptState == kPromptWon ? 0xA06 : 0xA07, at, 0.0f,
                         {1.0f, 1.0f}, {});
        }
    }
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// --- Save block ---

bool PlayerObject::WriteSaveBlock(std::span<uint8_t> out) const {
    if (out.size() < kSaveBlockBytes)
        return false;
    out[0] = facing_ ? 1 : 0;
    out[1] = lampOn_ ? 1 : 0;
    out[2] = controlLock_ ? 1 : 0;
    PutS32(&out[3], hitPoints_);
    PutS32(&out[7], battery_);
    return true;
}

bool PlayerObject::ReadSaveBlock(std::span<const uint8_t> in) {
    if (in.size() < kSaveBlockBytes)
        return false;
    SetDir(in[0] != 0);
    lampOn_ = in[1] != 0;
    controlLock_ = in[2] != 0;
    if (controlLock_)
        crouched_ = false;
    hitPoints_ = std::clamp(GetS32(&in[3]), 0, maxHitPoints_);
    battery_ = std::clamp(GetS32(&in[7]), 0, int32_t(kFullBattery));
    displayedHitPoints_ = hitPoints_;
    lampShown_ = lampOn_;
    return true;
}
