#pragma once

// The shared UI kit the screen system owns: the three atlas textures and the table of atlas
// parts drawn by id, the dialog-frame, speech-balloon and effect models, the item textures,
// the warning overlay and the loading spinner. The boot screen loads it once; every later
// screen draws with it. Game thread only, except that its loader nodes fill the textures and
// models on the task worker before the loading screen goes on.

#include <cstdint>

#include "render/model.h"
#include "render/shape.h"
#include "render/texture.h"
#include "render/texture_package.h"
#include "ui/kit/ui_part_table.h"

class RenderContext;
class TlLoaderNode;
class TlLoaderQueue;

struct UiPoint {
    float x = 0.0f;
    float y = 0.0f;
};

class CommonUi {
public:
    static constexpr int kDialogCount = 2;
    static constexpr int kBalloonCount = 4;
    static constexpr int32_t kSpinnerPart = 0xE02;
    static constexpr int32_t kSpinnerFrames = 20;

    CommonUi() = default;
    ~CommonUi();
    CommonUi(const CommonUi&) = delete;
    CommonUi& operator=(const CommonUi&) = delete;

    // Builds the part table and queues, as one batch, the models, the plane, the atlas
    // textures ("ui.ctpk") and the item and warning textures ("common.ctpk"); then, in the
    // same batch, finish when given (the caller's ScreenLoadFinishLoader).
    void Load(TlLoaderQueue& queue, void* owner, TlLoaderNode* finish = nullptr);
    // The part table alone (Load's own step; tests use it without loading anything).
    void BuildPartTable();
    // Frees the models, the textures and the part table.
    void Release();

    // A part of the loaded table, or null (not loaded, -1, a group >= 21 or an index past
    // its group).
    const UiPart* GetPart(int32_t id) const;
    bool IsLoaded() const { return groups_[0] != nullptr; }

    // Ids of -1, unknown ids and markers draw nothing.
    void DrawPart(RenderContext& context, int32_t id, UiPoint position, float angle, UiPoint scale,
                  UiPoint cell);
    void DrawPartAtOrigin(RenderContext& context, int32_t id);
    void DrawPartAt(RenderContext& context, int32_t id, UiPoint position);
    void DrawPartCellAtOrigin(RenderContext& context, int32_t id, UiPoint cell);
    // Shows the left fraction ratio of the part, keeping its left edge.
    void DrawPartGauge(RenderContext& context, int32_t id, UiPoint position, float ratio);
    void DrawPartGaugeAtOrigin(RenderContext& context, int32_t id, float ratio);
    // The point inside the part's rectangle around its centre (x, -y); false for an
    // unknown id.
    bool HitTestPart(int32_t id, UiPoint point) const;

    void DrawDialogFrame(RenderContext& context, int32_t dialog, float alpha);
    void DrawItemStripCell(RenderContext& context, int32_t cell, UiPoint position);
    void DrawItemIcon(RenderContext& context, int32_t item, UiPoint position);
    void DrawKeyItemIcon(RenderContext& context, int32_t keyItem, UiPoint position);
    void DrawSpinner(RenderContext& context);
    void DrawWarningOverlay(RenderContext& context, float alpha);
    void DrawEffectModelPiece(RenderContext& context, int32_t mesh, const Vector3& position,
                              const Vector3& rotation, const Vector3& scale);
    // flags bit 0: a tail; bit 1: below the point (else above). corner, when given, gets
    // the balloon's top-left corner.
    void DrawBalloon(RenderContext& context, int32_t balloon, UiPoint point, UiPoint size,
                     float scale, uint32_t flags, UiPoint* corner);

    // The spinner shows while its counter is positive; a long operation sets the countdown.
    void StartSpinner(int32_t frames = kSpinnerFrames) { spinnerCountdown_ = frames; }
    // Once per frame (the screen system).
    void AdvanceSpinner();
    int32_t spinnerCountdown_ = 0;
    int32_t spinnerCounter_ = 0;

    TlPlane& Plane() { return plane_; }
    TextureImage& AtlasTexture(int32_t index) { return textures_[index]; }
    TextureImage& ItemTexture() { return itemTexture_; }
    TextureImage& ItemSymbolTexture() { return itemSymbolTexture_; }
    ModelData& DialogModel(int32_t index) { return dialogs_[index]; }
    ModelData& BalloonModel(int32_t index) { return balloons_[index]; }
    void* Owner() const { return owner_; }

private:
    void DrawIconCell(RenderContext& context, int32_t k, UiPoint position, float corner);
    void FreeGroups();

    void* owner_ = nullptr;
    TlPlane plane_;
    int32_t textureCount_ = 0;
    TextureImage textures_[kUiAtlasTextureCount];
    TextureImage itemTexture_;
    TextureImage itemSymbolTexture_;
    TextureImage warningTexture_;
    TexturePackage package_;
    ModelData dialogs_[kDialogCount];
    ModelData balloons_[kBalloonCount];
    ModelData effect_;
    UiPart* groups_[kUiPartGroupCount] = {};
};

// The unit quad every part is drawn with: corners (-0.5, -0.5) to (0.5, 0.5), texture v 1
// at the top edge, so that the part's image shows upright through its texture matrix.
void SetUiPlaneQuad(TlShape& plane);
