/*
 * Loads the shared UI textures and models and draws them as textured quads or meshes. Load queues
 * the resources and copies the compiled-in part table into per-group arrays; the part methods then
 * look an id up through GetPart, set a texture matrix that selects its rectangle, and draw the one
 * unit quad under a pushed model matrix. Item icons and the warning overlay use the same quad with
 * fixed rectangles, while dialogs, balloons and effects draw model meshes. The texture matrix and
 * colour are not restored after a draw, so each caller sets what it depends on.
 */
#include "ui/kit/common_ui.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/loader_nodes.h"
#include "render/render_context.h"
#include "runtime/loader_queue.h"
#include "runtime/memory.h"

namespace {

constexpr float kPi = 3.14159265f;

// Maps a texture coordinate to (u * scaleU + offsetU, v * scaleV + offsetV); elements 12 and 13
// hold the translation.
void SetTextureMatrix(float scaleU, float scaleV, float offsetU, float offsetV) {
    Matrix44 m;
    m.SetIdentity();
    m.m[0] = scaleU;
    m.m[5] = scaleV;
    m.m[12] = offsetU;
    m.m[13] = offsetV;
    SetUVMatrix(m);
}

void RotateZ(RenderContext& context, float radians) {
    if (radians == 0.0f) {
        return;
    }
    Matrix44 r;
    r.SetRotation(0.0f, 0.0f, radians);
    context.model.Multiply(r);
}

// The flat 2D state the spinner and the overlay draw in: simple program, no texture, no
// lighting, no culling, no depth (the device's cache kept in step).
void FlatUiState(RenderContext& context) {
    UseSimpleShader();
    context.UploadCameraMatrices();
    context.BindTexture(nullptr);
    // The mode is uploaded only when it changes, so lightingMode has to keep matching what the
    // program was last given.
    if (context.lightingMode != 0) {
        context.SetLightingMode(0);
        context.UploadLightingFlag();
    }
    glapi::Disable(GL_CULL_FACE);
    CGraphic::GetInstance().SetDepthState(GL_LESS, false, false);
}

}  // namespace

// Starts at the (-0.5, -0.5) corner with v = 1. Screen y grows downwards, so that corner is the
// top left one when the quad is drawn with a positive height.
void SetUiPlaneQuad(TlShape& plane) {
    static constexpr float kCorners[12] = {-0.5f, -0.5f, 0.0f, 0.5f,  -0.5f, 0.0f,
                                           0.5f,  0.5f,  0.0f, -0.5f, 0.5f,  0.0f};
    static constexpr float kUvs[8] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    plane.SetQuad(kCorners, kUvs);
}

CommonUi::~CommonUi() {
    FreeGroups();
}

// Nulling each pointer makes a second call harmless, which matters because Release and the
// destructor both come here, and lets GetPart report an unloaded table.
void CommonUi::FreeGroups() {
    for (UiPart*& group : groups_) {
        delete[] group;
        group = nullptr;
    }
}

void CommonUi::Load(TlLoaderQueue& queue, void* owner, TlLoaderNode* finish) {
    owner_ = owner;
    textureCount_ = kUiAtlasTextureCount;
    CMemory* graphic = GetMemoryPool(MemoryPool::Graphic);
    CMemory* texture = GetMemoryPool(MemoryPool::Texture);
    static constexpr const char16_t* kDialogNames[kDialogCount] = {u"dialog0.qvf", u"dialog1.qvf"};
    static constexpr const char16_t* kBalloonNames[kBalloonCount] = {
        u"balloon0.qvf", u"balloon1.qvf", u"balloon2.qvf", u"balloon3.qvf"};
    std::vector<TlLoaderNode*> nodes;
    for (int i = 0; i < kDialogCount; ++i) {
        nodes.push_back(
            new TlModelLoader(&dialogs_[i], kDialogNames[i], u"common.ctpk", 0, graphic));
    }
    for (int i = 0; i < kBalloonCount; ++i) {
        nodes.push_back(
            new TlModelLoader(&balloons_[i], kBalloonNames[i], u"common.ctpk", 0, graphic));
    }
    nodes.push_back(new TlModelLoader(&effect_, u"effect.qvf", u"effect.ctpk", 0, graphic));
    nodes.push_back(new TlShapeLoader(&plane_, graphic));
    // The package loader must come before the texture loaders that read from package_, and the
    // close node after them, because the same package_ is then reused for "common.ctpk".
    nodes.push_back(new TlTexturePackageLoader(&package_, u"ui.ctpk"));
    nodes.push_back(new TlTextureLoader(&textures_[0], &package_, u"ui_5551.tga", texture));
    nodes.push_back(new TlTextureLoader(&textures_[1], &package_, u"ui_etc.tga", texture));
    nodes.push_back(new TlTextureLoader(&textures_[2], &package_, u"ui_buttonkey.tga", texture));
    nodes.push_back(new TlLoaderPacageCloseNode());
    nodes.push_back(new TlTexturePackageLoader(&package_, u"common.ctpk"));
    nodes.push_back(new TlTextureLoader(&itemTexture_, &package_, u"item.tga", texture));
    nodes.push_back(
        new TlTextureLoader(&itemSymbolTexture_, &package_, u"ui_itemsymbol.tga", texture));
    nodes.push_back(new TlTextureLoader(&warningTexture_, &package_, u"ui_warning.tga", texture));
    nodes.push_back(new TlLoaderPacageCloseNode());
    // Last in the batch, so it follows every resource node.
    if (finish != nullptr) {
        nodes.push_back(finish);
    }
    queue.PushBatch(nodes);

    // Built by this call itself and not by a node, so IsLoaded says that the table exists, not
    // that the textures and models have arrived.
    BuildPartTable();
    spinnerCountdown_ = 0;
    spinnerCounter_ = 0;
}

void CommonUi::BuildPartTable() {
    // Set here as well as in Load, so that the table built alone still passes the texture range
    // test in DrawPart.
    textureCount_ = kUiAtlasTextureCount;
    FreeGroups();
    for (int32_t g = 0; g < kUiPartGroupCount; ++g) {
        const UiPartGroup& source = kUiPartGroups[g];
        groups_[g] = new UiPart[source.count];
        std::copy(source.parts, source.parts + source.count, groups_[g]);
    }
}

void CommonUi::Release() {
    for (ModelData& model : dialogs_) {
        model.Release();
    }
    for (ModelData& model : balloons_) {
        model.Release();
    }
    effect_.Release();
    itemTexture_.Release();
    itemSymbolTexture_.Release();
    warningTexture_.Release();
    for (TextureImage& t : textures_) {
        t.Release();
    }
    // With a count of zero DrawPart and DrawPartGauge reject each texture index, so neither binds
    // a released atlas.
    textureCount_ = 0;
    plane_.Release();
    FreeGroups();
}

const UiPart* CommonUi::GetPart(int32_t id) const {
    if (id < 0) {
        return nullptr;
    }
    // For example 0xE02 is group 14, index 2. The group range is tested before groups_ is indexed,
    // and an index past the group's count gives null instead of reading beyond the array.
    const int32_t group = id >> 8;
    const int32_t index = id & 0xFF;
    if (group >= kUiPartGroupCount || groups_[group] == nullptr ||
        index >= kUiPartGroups[group].count) {
        return nullptr;
    }
    return &groups_[group][index];
}

// Draws the part moved by p, turned by a on top of its own angle and scaled by s. c picks a
// neighbouring image of the same size: (1, 0) is one part width further along u in the atlas.
void CommonUi::DrawPart(RenderContext& context, int32_t id, UiPoint p, float a, UiPoint s,
                        UiPoint c) {
    context.SetUseTexture(1);
    const UiPart* part = GetPart(id);
    if (part == nullptr || part->texture < 0 || part->texture >= textureCount_) {
        return;
    }
    context.BindTexture(&textures_[part->texture]);
    // The table measures v from the top while the texture's v runs upwards, hence the 1 - v. With
    // v = 0.25, vSize = 0.125 and cell 0 the offset is 0.625, so the quad's v = 1 edge samples
    // 0.75, which is 1 - 0.25.
    SetTextureMatrix(part->uSize, part->vSize, part->u + part->uSize * c.x,
                     1.0f - part->vSize - (part->v + part->vSize * c.y));
    context.PushMatrix();
    // The table's y is stored negated, so subtracting it gives the screen position.
    context.Translate({part->x + p.x, p.y - part->y, 0.0f});
    RotateZ(context, part->angle + a);
    context.Scale({part->width * s.x, part->height * s.y, 1.0f});
    context.UploadModelMatrix();
    plane_.Draw();
    context.PopMatrix();
}

void CommonUi::DrawPartAtOrigin(RenderContext& context, int32_t id) {
    DrawPart(context, id, {}, 0.0f, {1.0f, 1.0f}, {});
}

void CommonUi::DrawPartAt(RenderContext& context, int32_t id, UiPoint position) {
    DrawPart(context, id, position, 0.0f, {1.0f, 1.0f}, {});
}

void CommonUi::DrawPartCellAtOrigin(RenderContext& context, int32_t id, UiPoint cell) {
    DrawPart(context, id, {}, 0.0f, {1.0f, 1.0f}, cell);
}

// Shrinks the quad and the sampled width by the same ratio, so the image is cut off and not
// squeezed. r is used as given, without clamping.
void CommonUi::DrawPartGauge(RenderContext& context, int32_t id, UiPoint p, float r) {
    context.SetUseTexture(1);
    const UiPart* part = GetPart(id);
    if (part == nullptr || part->texture < 0 || part->texture >= textureCount_) {
        return;
    }
    context.BindTexture(&textures_[part->texture]);
    SetTextureMatrix(part->uSize * r, part->vSize, part->u, 1.0f - part->vSize - part->v);
    context.PushMatrix();
    // The quad is drawn around its centre, so the centre moves left by half of the missing width.
    // For width 100 and r = 0.25 it moves 37.5, and the left edge stays at x - 37.5 - 12.5 = x -
    // 50.
    context.Translate({part->x - (1.0f - r) * part->width / 2.0f + p.x, p.y - part->y, 0.0f});
    RotateZ(context, part->angle);
    context.Scale({part->width * r, part->height, 1.0f});
    context.UploadModelMatrix();
    plane_.Draw();
    context.PopMatrix();
}

void CommonUi::DrawPartGaugeAtOrigin(RenderContext& context, int32_t id, float ratio) {
    DrawPartGauge(context, id, {}, ratio);
}

// Edges count as inside and the part's angle is ignored. The texture index is not looked at, so a
// marker that is never drawn can still serve as a touch area.
bool CommonUi::HitTestPart(int32_t id, UiPoint q) const {
    const UiPart* part = GetPart(id);
    if (part == nullptr) {
        return false;
    }
    return part->x - part->width / 2.0f <= q.x && q.x <= part->x + part->width / 2.0f &&
           -part->y - part->height / 2.0f <= q.y && q.y <= part->height / 2.0f - part->y;
}

void CommonUi::DrawDialogFrame(RenderContext& context, int32_t dialog, float alpha) {
    if (dialog < 0 || dialog >= kDialogCount) {
        return;
    }
    context.PushMatrix();
    context.Translate({160.0f, 120.0f, 0.0f});
    context.Scale({10.0f, 10.0f, 1.0f});
    context.UploadModelMatrix();
    SetTextureMatrix(1.0f, 1.0f, 0.0f, 0.0f);
    ModelData& model = dialogs_[dialog];
    for (int m = 0; m < model.meshCount; ++m) {
        ModelMesh& mesh = model.meshes[m];
        // Each mesh gets its part 0 in black and parts 1 and 2 in white, all with the same alpha,
        // so a fade acts on the whole frame. White with that alpha stays set afterwards.
        context.SetColor(0.0f, 0.0f, 0.0f, alpha);
        mesh.DrawPart(context, 0);
        context.SetColor(1.0f, 1.0f, 1.0f, alpha);
        mesh.DrawPart(context, 1);
        mesh.DrawPart(context, 2);
    }
    context.PopMatrix();
}

void CommonUi::DrawItemStripCell(RenderContext& context, int32_t k, UiPoint p) {
    context.SetUseTexture(1);
    // Four cells to a row, each a quarter of the texture. k = 6 is column 2, row 1, giving offsets
    // 0.5 and -0.25. The negative v scale goes with the negative height below: the flipped quad
    // has v = 0 at its top, so rows count downwards from the top.
    context.BindTexture(&itemTexture_);
    SetTextureMatrix(0.25f, -0.25f, static_cast<float>(k % 4) * 0.25f,
                     -static_cast<float>(k / 4) * 0.25f);
    context.PushMatrix();
    context.Translate({p.x, p.y, 0.0f});
    context.Scale({62.0f, -62.0f, 1.0f});
    context.UploadModelMatrix();
    plane_.Draw();
    context.PopMatrix();
}

void CommonUi::DrawIconCell(RenderContext& context, int32_t k, UiPoint p, float corner) {
    context.SetUseTexture(1);
    context.BindTexture(&itemTexture_);
    SetTextureMatrix(0.09375f, -0.09375f, static_cast<float>(k % 10) * 0.09375f,
                     corner - static_cast<float>(k / 10) * 0.09375f);
    context.PushMatrix();
    context.Translate({p.x, p.y, 0.0f});
    context.Scale({24.0f, -24.0f, 1.0f});
    context.UploadModelMatrix();
    plane_.Draw();
    context.PopMatrix();
}

void CommonUi::DrawItemIcon(RenderContext& context, int32_t item, UiPoint position) {
    DrawIconCell(context, item, position, -0.71875f);
}

// This corner lies exactly one row below the one in DrawItemIcon (-0.71875 - 0.09375 = -0.8125),
// so item 10 and key item 0 name the same cell.
void CommonUi::DrawKeyItemIcon(RenderContext& context, int32_t keyItem, UiPoint position) {
    DrawIconCell(context, keyItem, position, -0.8125f);
}

// StartSpinner(20) lets the counter run from 1 to 20, and the next call puts it back to 0, which
// hides the spinner. Starting again during a run only extends the countdown; the animation goes on
// without a jump.
void CommonUi::AdvanceSpinner() {
    if (spinnerCountdown_ > 0) {
        ++spinnerCounter_;
        --spinnerCountdown_;
    } else {
        spinnerCounter_ = 0;
    }
}

void CommonUi::DrawSpinner(RenderContext& context) {
    if (spinnerCounter_ < 1) {
        return;
    }
    FlatUiState(context);
    // Four cells are shown per quarter turn: counter 6 gives a turn of pi / 2 and cell 2.
    DrawPart(context, kSpinnerPart, {}, static_cast<float>(spinnerCounter_ / 4) * kPi / 2.0f,
             {1.0f, 1.0f}, {static_cast<float>(spinnerCounter_ % 4), 0.0f});
}

void CommonUi::DrawWarningOverlay(RenderContext& context, float alpha) {
    FlatUiState(context);
    // Colour, texture use and binding come after FlatUiState, which unbinds the texture.
    context.SetColor(1.0f, 1.0f, 1.0f, alpha);
    context.SetUseTexture(1);
    context.BindTexture(&warningTexture_);
    SetTextureMatrix(0.78125f, 0.0625f, 0.0f, 0.0f);
    context.PushMatrix();
    context.Translate({200.0f, 120.0f, 0.0f});
    context.Scale({400.0f, -240.0f, 0.0f});
    context.UploadModelMatrix();
    plane_.Draw();
    context.PopMatrix();
}

// Scale is applied before the rotation here, the reverse of DrawPart, and the two orders differ
// once the scale is unequal along the axes. A mesh index out of range draws nothing, but the
// matrix stack stays balanced.
void CommonUi::DrawEffectModelPiece(RenderContext& context, int32_t mesh, const Vector3& position,
                                    const Vector3& rotation, const Vector3& scale) {
    context.PushMatrix();
    context.Translate(position);
    context.Scale(scale);
    Matrix44 r;
    r.SetRotation(rotation.x, rotation.y, rotation.z);
    context.model.Multiply(r);
    context.UploadModelMatrix();
    if (mesh >= 0 && mesh < effect_.meshCount) {
        effect_.meshes[mesh].Draw(context);
    }
    context.PopMatrix();
}

void CommonUi::DrawBalloon(RenderContext& context, int32_t balloon, UiPoint p, UiPoint size,
                           float k, uint32_t flags, UiPoint* corner) {
    // Written as a negation so that a NaN scale is rejected too. On this return corner is left
    // untouched.
    if (!(k > 0.0f) || balloon < 0 || balloon >= kBalloonCount) {
        return;
    }
    UseBalloonShader();
    context.UploadCameraMatrices();
    const bool tail = (flags & 1u) != 0;
    const bool below = (flags & 2u) != 0;
    const int32_t W = static_cast<int32_t>(size.x * k);
    const int32_t H = static_cast<int32_t>(size.y * k);
    // Keeps the balloon between x = 16 and 384. With p.x = 50 and W = 200 the left edge would be
    // -50 and becomes 16; with p.x = 350 it would be 250 and becomes 184. If W exceeds 368 the
    // right limit wins and left falls below 16.
    int32_t left = std::max(static_cast<int32_t>(p.x - static_cast<float>(W / 2)), 16);
    if (left + W > 384) {
        left = 384 - W;
    }
    // Balloon 3 is centred on the point in height; the others leave a gap of 24 below it or 28
    // above it. For p.y = 100 and H = 60 above the point, top is 12 and is then raised to 16.
    float top = balloon == 3 ? p.y - static_cast<float>(H / 2)
                : below      ? p.y + 24.0f
                             : p.y - static_cast<float>(H) - 28.0f;
    int32_t topPixels = std::max(static_cast<int32_t>(top), 16);
    if (topPixels + H + 16 > 240) {
        topPixels = 224 - H;
    }
    const UiPoint centre{static_cast<float>(left + W / 2), static_cast<float>(topPixels + H / 2)};
    if (corner != nullptr) {
        *corner = {static_cast<float>(left), static_cast<float>(topPixels)};
    }
    // A point off the 400 wide screen gets no tail. Near the sides the tail is held within 20 to
    // 380, so it may not stand exactly at the point.
    const bool drawTail = tail && !(p.x < 0.0f || p.x > 400.0f);
    const UiPoint tailPoint{std::clamp(p.x, 20.0f, 380.0f), below ? p.y : p.y - 4.0f};
    ModelData& model = balloons_[balloon];
    const int32_t tailMesh = 2 + (below ? 1 : 0);

    Matrix44 uv;
    uv.SetIdentity();
    uv.m[0] = 3.125f;
    uv.m[5] = 1.875f;
    // The offset follows the balloon's centre: moving it by 64 pixels shifts the texture by one
    // whole unit. This matrix serves all the passes below.
    uv.m[12] = centre.x * -0.015625f;
    uv.m[13] = centre.y * -0.015625f;
    Matrix44 turn;
    turn.SetRotation(0.0f, 0.0f, kPi / 2.0f);
    turn.Multiply(uv);
    SetUVMatrix(turn);

    // Skips meshes that the model does not have, so a balloon without tail meshes can be drawn
    // with the tail flag set.
    const auto pass = [&](UiPoint at, float sx, float sy, int32_t mesh, float shade, float alpha) {
        if (mesh >= model.meshCount) {
            return;
        }
        context.SetColor(shade, shade, shade, alpha);
        context.PushMatrix();
        context.Translate({at.x, at.y, 0.0f});
        context.Scale({sx, sy, 0.0f});
        context.UploadModelMatrix();
        model.meshes[mesh].Draw(context);
        context.PopMatrix();
    };
    const float w = static_cast<float>(W), h = static_cast<float>(H);
    // The black shadows, two pixels right and down, go first so that the body and tail are painted
    // over them.
    if (model.meshCount > 1) {
        pass({centre.x + 2.0f, centre.y + 2.0f}, w, -h, 1, 0.0f, 0.75f);
    }
    if (drawTail) {
        pass({tailPoint.x + 2.0f, tailPoint.y + 2.0f}, 12.0f, -12.0f, tailMesh, 0.0f, 0.75f);
    }
    pass(centre, w, -h, 0, 1.0f, 1.0f);
    if (drawTail) {
        pass(tailPoint, 12.0f, -12.0f, tailMesh, 1.0f, 1.0f);
    }
    // Goes back to the simple program and gives it the camera matrices again, since DrawPart and
    // the other quad methods select no program themselves.
    UseSimpleShader();
    context.UploadCameraMatrices();
}
