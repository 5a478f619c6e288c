// The item menu's drawing: the upper-screen message, document and description box, and
// the lower-screen panel with its pages.

#include <cmath>

#include "game/inventory/item_dialog.h"
#include "game/inventory/item_dialog_layout.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "render/text_sprite_list.h"
#include "runtime/matrix.h"
#include "ui/kit/common_ui.h"
#include "ui/text/message_layout.h"
#include "ui/widgets/select_list_item.h"

namespace {

using namespace item_layout;

constexpr float kLowerWidth = 320.0f;
constexpr float kLowerHeight = 240.0f;
// Grey levels for SetGrey: 0.6 marks tabs and slot frames without the focus, 0.35 the markers of
// the pages not shown.
constexpr float kDimmed = 0.6f;
constexpr float kUnlit = 0.35f;
constexpr uint32_t kCentred = kTextAlignCentre | kTextAlignCentreV;

// 2D drawing of the UI: the simple program, no culling, no depth.
void BeginUiDrawing(RenderContext& context) {
    // The program is chosen before the matrices are uploaded, since GL uniforms belong to the
    // program in use. Each public draw step that draws parts starts here, and the colour is left
    // opaque white.
    UseSimpleShader();
    context.UploadCameraMatrices();
    glapi::Disable(GL_CULL_FACE);
    CGraphic::GetInstance().SetDepthState(GL_LESS, false, false);
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void SetGrey(RenderContext& context, float level) {
    context.SetColor(level, level, level, 1.0f);
}

// A lower-screen rectangle (top-left origin) as a GL scissor box: scaled to the lower
// screen's part of the window, y counted from the bottom.
void SetLowerScissor(RenderContext& context, const Rect& r) {
    // Scissor boxes are in window pixels, so each value is scaled by viewport size over 320 x 240.
    // For kMapArea, fromBottom is 240 - 76 - 144 = 20; in a 640 x 480 viewport at 0,0 the box
    // becomes x 76, y 40, 428 x 288.
    const RenderContext::Rect& vp = context.screenViewport;
    const float fromBottom = kLowerHeight - r.y - r.height;
    glapi::Scissor(static_cast<GLint>(vp.x + r.x * vp.width / kLowerWidth),
                   static_cast<GLint>(vp.y + fromBottom * vp.height / kLowerHeight),
                   static_cast<GLsizei>(r.width * vp.width / kLowerWidth),
                   static_cast<GLsizei>(r.height * vp.height / kLowerHeight));
}

// GL keeps a scissor box until another is set, so whoever calls SetLowerScissor must call this
// afterwards, or later drawing stays cut to the small window.
void ResetScissor(RenderContext& context) {
    const RenderContext::Rect& vp = context.screenViewport;
    glapi::Scissor(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y),
                   static_cast<GLsizei>(vp.width), static_cast<GLsizei>(vp.height));
}

void SetTextColour(TextSpriteList& drawer, float alpha) {
    for (int i = 0; i < 3; ++i) {
        drawer.colour[i] = kUiTextColour[i];
    }
    // Only the alpha varies between callers. The scale is set back to 1 as well, so a size left in
    // the drawer does not carry over.
    drawer.colour[3] = alpha;
    drawer.scale = 1.0f;
}

// Parts store y with the opposite sign to the top-left coordinates that texts and icons use here,
// hence the negation. A missing part gives 0,0 instead of a null access.
UiPoint PartCentre(const UiPart* part) {
    return part != nullptr ? UiPoint{part->x, -part->y} : UiPoint{};
}

}  // namespace

void ItemDialog::DrawUpper(RenderContext& context) {
    CommonUi* kit = links_.kit;
    if (kit == nullptr) {
        return;
    }
    BeginUiDrawing(context);
    // The message gives way as soon as the panel starts to open. DrawUpperText tests the same
    // condition and takes the same slide, which keeps frame and words together.
    if (messageShown_ && openValue_ == 0.0f) {
        const ItemMessageSlide slide = ItemMessageSlideAt(messageFrame_);
        context.SetColor(1.0f, 1.0f, 1.0f, slide.alpha);
        kit->DrawPartAt(context, kMessagePart, {static_cast<float>(slide.offset), 0.0f});
    }
    if (documentFade_ > 0.0f) {
        const float f = documentFade_;
        // An identity UV matrix keeps a transform set by earlier drawing from shifting or cropping
        // the paper.
        SetUVMatrix(Matrix44::GetIdentity());
        context.SetUseTexture(1);
        context.BindTexture(&documentTexture_);
        // The paper fades and slides with the same value: at fade 0.5 its alpha is 0.4 and its
        // centre is at y 120; at fade 1 it rests at alpha 0.8 and y 128.
        context.SetColor(1.0f, 1.0f, 1.0f, 0.8f * f);
        context.PushMatrix();
        context.Translate({256.0f, 128.0f - (1.0f - f) * 16.0f, 0.0f});
        // The kit's plane has v 1 on its -y edge, so a positive height shows the paper's top
        // row along the top of the screen.
        context.Scale({512.0f, 256.0f, 1.0f});
        context.UploadModelMatrix();
        kit->Plane().Draw();
        context.PopMatrix();
        // The upload after the pop puts the restored matrix in effect; otherwise the parts drawn
        // next could still use the paper's 512 x 256 scale.
        context.UploadModelMatrix();
    }
    if (openValue_ > 0.0f) {
        // The box is at rest at y 0 with the panel fully open and no document. Half open it is 50
        // units away, and a fully faded-in document pushes it the whole 100 units off again.
        const float y = (1.0f - (1.0f - documentFade_) * openValue_) * 100.0f;
        context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        for (int32_t part : kDescriptionParts) {
            kit->DrawPartAt(context, part, {0.0f, y});
        }
    }
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void ItemDialog::DrawUpperText(RenderContext& context, TextSpriteList& drawer) {
    (void)context;
    CommonUi* kit = links_.kit;
    if (kit == nullptr) {
        return;
    }
    if (messageShown_ && openValue_ == 0.0f) {
        const ItemMessageSlide slide = ItemMessageSlideAt(messageFrame_);
        const UiPoint at = PartCentre(kit->GetPart(kMessagePart));
        SetTextColour(drawer, slide.alpha);
        drawer.AddPlainText(static_cast<int32_t>(at.x) + slide.offset, static_cast<int32_t>(at.y),
                            kCentred, message_);
    }
    // The body waits for the complete fade, so no text appears on paper that is still sliding.
    if (document_ >= 0 && documentFade_ >= 1.0f && links_.documentLayout != nullptr) {
        links_.documentLayout->Draw(8, 8, 0, true);
    }
    if (openValue_ > 0.0f && !tabFocus_) {
        const char16_t* text = nullptr;
        if (page_ == kItemsPage) {
            // With no slot selected SlotItem gives -1, which IsUsable rejects, so the text stays
            // null and the box is drawn empty.
            const int32_t id = SlotItem(selectedSlot_);
            if (item_ids::IsUsable(id)) {
                text = Text(kUsableDescriptionText + id);
            }
        } else if (page_ == kKeyItemsPage) {
            const int32_t k = keyList_.Focus();
            // A key item that has not been found shows no description, even with the focus on its
            // row.
            if (KeyItemFlag(k)) {
                text = Text(kKeyItemDescriptionText + k);
            }
        }
        const UiPart* anchor = kit->GetPart(kDescriptionTextPart);
        if (text != nullptr && anchor != nullptr) {
            // This is the box offset from DrawUpper plus the anchor's negated y; both formulas
            // must change together or the text drifts off the box.
            const float y = (1.0f - (1.0f - documentFade_) * openValue_) * 100.0f - anchor->y;
            SetTextColour(drawer, 1.0f);
            drawer.AddPlainText(static_cast<int32_t>(anchor->x), static_cast<int32_t>(y),
                                kTextAlignLeft, text);
        }
    }
}

void ItemDialog::DrawLower(RenderContext& context, TextSpriteList& drawer) {
    CommonUi* kit = links_.kit;
    if (kit == nullptr) {
        return;
    }
    BeginUiDrawing(context);
    kit->DrawPartAtOrigin(context, kBackgroundPart);
    DrawLargeItem(context);
    for (int32_t page = 0; page < 4; ++page) {
        // A tab lights up only while the tab column has the focus, whereas the marker below
        // follows the current page wherever the focus is.
        SetGrey(context, tabFocus_ && page_ == page ? 1.0f : kDimmed);
        kit->DrawPartAtOrigin(context, kTabPart + page);
    }
    for (int32_t page = 0; page < 4; ++page) {
        SetGrey(context, page_ == page ? 1.0f : kUnlit);
        kit->DrawPartAtOrigin(context, kTabMarkerPart + page);
    }
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The panel is drawn while closed too, but without a focus frame. Each frame is four
    // consecutive parts.
    if (open_) {
        const int32_t frame = tabFocus_ ? kTabFramePart : kPageFramePart;
        for (int32_t i = 0; i < 4; ++i) {
            kit->DrawPartAtOrigin(context, frame + i);
        }
    }
    DrawLowerPage(context);
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);

    SetTextColour(drawer, 1.0f);
    drawer.AddPlainText(kHeadingX, kHeadingY, kCentred, Text(kHeadingText + page_));
    if (page_ == kKeyItemsPage || page_ == kDocumentsPage) {
        PageList()->DrawText(context, drawer);
    }
    // The texts went through the font program.
    BeginUiDrawing(context);
}

// Relies on DrawLower having checked the kit for null.
void ItemDialog::DrawLowerPage(RenderContext& context) {
    CommonUi& kit = *links_.kit;
    switch (page_) {
        case kItemsPage:
            for (int32_t slot = 0; slot < slotCount_; ++slot) {
                SetGrey(context, !tabFocus_ && slotCursor_ == slot ? 1.0f : kDimmed);
                kit.DrawPartAtOrigin(context, kSlotPart + slot);
            }
            context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
            // Icons come after all the frames and in white, so they lie on top and do not inherit
            // the last frame's grey.
            for (int32_t slot = 0; slot < slotCount_; ++slot) {
                if (item_ids::IsUsable(slots_[slot])) {
                    kit.DrawItemIcon(context, slots_[slot],
                                     PartCentre(kit.GetPart(kSlotPart + slot)));
                }
            }
            // The selection may be -1, which must not be added to the part id. The ring marks the
            // selected slot, while the bright frame marks the cursor; the two can differ.
            if (selectedSlot_ >= 0 && selectedSlot_ < slotCount_) {
                kit.DrawPartAtOrigin(context, kSelectedSlotPart + selectedSlot_);
            }
            break;
        case kKeyItemsPage:
        case kDocumentsPage: {
            SelectList& list = *PageList();
            list.Draw(context);
            if (list.firstRow > 0) {
                kit.DrawPartAtOrigin(context, kRowsAbovePart);
            }
            // With 17 rows and 6 visible, this mark shows up to first row 10 and vanishes at 11,
            // where 11 + 6 reaches the end.
            if (list.firstRow + list.visibleRows < list.Count()) {
                kit.DrawPartAtOrigin(context, kRowsBelowPart);
            }
            break;
        }
        default:
            // The clip rectangle takes y from the bottom in panel units, here 20, and the scissor
            // gets the same area in pixels. Both are restored below.
            context.clipRect = {kMapArea.x, kLowerHeight - kMapArea.y - kMapArea.height,
                                kMapArea.width, kMapArea.height};
            SetLowerScissor(context, kMapArea);
            if (links_.areaMap != nullptr) {
                context.PushMatrix();
                context.Translate({mapOffset_.x + kMapCentreX, mapOffset_.y + kMapCentreY, 0.0f});
                // The negative y scale flips the map's y axis. Without a pan, model point 1,2
                // lands at 156,130.
                context.Scale({kMapScale, -kMapScale, 1.0f});
                context.UploadModelMatrix();
                links_.areaMap->Draw(context, mapIndex_);
                context.PopMatrix();
                context.UploadModelMatrix();
            }
            ResetScissor(context);
            context.clipRect = context.fullRect;
            break;
    }
}

void ItemDialog::DrawLargeItem(RenderContext& context) {
    CommonUi& kit = *links_.kit;
    const Rect& window = kLargeItemWindow;
    const float centreX = window.x + window.width / 2.0f;
    const float centreY = window.y + window.height / 2.0f;
    SetLowerScissor(context, window);
    for (int32_t slot = 0; slot < slotCount_; ++slot) {
        const float x =
            centreX + static_cast<float>(slot) * kSlotStripPitch - static_cast<float>(slotScroll_);
        // Cells a full window width from the centre are invisible and skipped. At scroll 128 only
        // slot 2 is drawn, centred at x 289; at scroll 96 slots 1 and 2 sit at 257 and 321 and
        // both show partly.
        if (item_ids::IsUsable(slots_[slot]) && std::fabs(x - centreX) < window.width) {
            kit.DrawItemStripCell(context, slots_[slot], {x, centreY});
        }
    }
    ResetScissor(context);
}
