/*
 * Draws and hit-tests the rows that a list drives: a button pane with a fading, pulsing highlight
 * and a timed decision effect, and two flag-dependent rows whose captions come from the text
 * table. Geometry comes from the kit's parts, whose y grows upwards while screen positions grow
 * downwards, hence the subtracted part y. Each Draw, DrawText and HitTest takes the list's scroll
 * origin and adds the item's own offset where it applies. State moves only in Update, so drawing
 * can be repeated without advancing an animation.
 */
#include "ui/widgets/select_list_item.h"

#include <algorithm>
#include <cmath>

#include "render/graphic.h"
#include "render/render_context.h"
#include "render/text_sprite_list.h"
#include "runtime/text.h"
#include "ui/text/text_table.h"

namespace {

// Text id of number 0; number 3 reads 1074. The two blocks are 32 ids apart, so a key item number
// of 32 or more would run into the document texts.
constexpr int32_t kKeyItemTextBase = 1071;
constexpr int32_t kDocumentTextBase = 1103;
constexpr uint32_t kRowTextFlags = 0x100;

int32_t Truncate(float v) {
    return static_cast<int32_t>(v);
}

}  // namespace

// The point is relative to the part's origin with y downwards, so the part's y is negated: y -50
// with height 20 accepts 40 to 60. The part is centred on its position and the edges count as
// hits.
bool HitTestPartRect(const UiPart* part, UiPoint d) {
    if (part == nullptr) {
        return false;
    }
    return part->x - part->width / 2.0f <= d.x && d.x <= part->x + part->width / 2.0f &&
           -part->y - part->height / 2.0f <= d.y && d.y <= part->height / 2.0f - part->y;
}

SelectListItemPaneA::SelectListItemPaneA(int32_t resultValue, CommonUi* kit, int32_t normalPart,
                                         int32_t selectedPart, UiPoint offset,
                                         const char16_t* caption, uint32_t textFlags)
    : SelectListItem(resultValue),
      kit_(kit),
      normalPart_(normalPart),
      selectedPart_(selectedPart),
      textFlags_(textFlags),
      offset_(offset),
      hasCaption_(1) {
    CopyWide(caption_, kCaptionUnits, caption);
}

// The special form holds the list for 30 updates after a decision instead of 10, which also
// stretches the decision effect, since Draw divides by the same delay.
SelectListItemPaneA::SelectListItemPaneA(int32_t resultValue, CommonUi* kit, int32_t normalPart,
                                         int32_t selectedPart, UiPoint offset, bool special)
    : SelectListItem(resultValue),
      kit_(kit),
      normalPart_(normalPart),
      selectedPart_(selectedPart),
      offset_(offset),
      decideDelay_(special ? 30 : 10),
      special_(special ? 1 : 0) {}

void SelectListItemPaneA::Update() {
    // Once decided, only the frame count runs. The fade stays where it was and the phase rests at
    // 0, so the highlight stops pulsing.
    if (decided != 0) {
        ++decidedFrames_;
        phase_ = 0.0f;
        return;
    }
    if (focused != 0) {
        fade_ = std::min(1.0f, fade_ + 0.1f);
        phase_ += 0.05f;
        // The phase runs up to 1 and jumps to -1, a cycle of about 40 updates. HighlightAlpha uses
        // its absolute value, so the jump isn't visible.
        if (phase_ >= 1.0f) {
            phase_ -= 2.0f;
        }
    } else {
        phase_ = 0.0f;
        fade_ = std::max(0.0f, fade_ - 0.1f);
    }
}

float SelectListItemPaneA::HighlightAlpha() const {
    return fade_ > 0.0f ? fade_ * (1.0f - std::fabs(phase_) * 0.3f) : 0.0f;
}

// SelectList::Update polls this to end the menu, so the delay is the time the decision effect has
// to play.
bool SelectListItemPaneA::IsDecided() const {
    return decided != 0 && decidedFrames_ >= decideDelay_;
}

void SelectListItemPaneA::ResetDecided() {
    decided = 0;
    decidedFrames_ = 0;
}

void SelectListItemPaneA::DrawPart(RenderContext& context, int32_t part, UiPoint at) {
    if (kit_ != nullptr) {
        kit_->DrawPart(context, part, at, 0.0f, {1.0f, 1.0f}, {});
    }
}

void SelectListItemPaneA::Draw(RenderContext& context, UiPoint origin) {
    const UiPoint pos{origin.x + offset_.x, origin.y + offset_.y};
    // Tested on the fade rather than on the focus, so a row that has just lost the focus still
    // fades out. The highlight is drawn first and lies under the normal part.
    if (fade_ > 0.0f) {
        context.SetColor(1.0f, 1.0f, 1.0f, HighlightAlpha());
        DrawPart(context, selectedPart_, pos);
    }
    const float shade = focused != 0 ? 1.0f : 0.5f;
    context.SetColor(shade, shade, shade, 1.0f);
    DrawPart(context, normalPart_, pos);
    if (decided != 0) {
        // Runs from 0 to 1 over the delay. At frame 5 of 10, t is 0.5: the highlight has alpha
        // 0.25, and two copies of the normal part, at alpha 0.4, stand 5 units to either side.
        const float t = static_cast<float>(decidedFrames_) / static_cast<float>(decideDelay_);
        CGraphic& device = CGraphic::GetInstance();
        device.SetBlendMode(2, false);
        context.blendType = 1;
        context.SetColor(1.0f, 1.0f, 1.0f, (1.0f - t) * (1.0f - t));
        DrawPart(context, selectedPart_, pos);
        context.SetColor(1.0f, 1.0f, 1.0f, 0.8f * (1.0f - t));
        DrawPart(context, normalPart_, {pos.x + 10.0f * t, pos.y});
        DrawPart(context, normalPart_, {pos.x - 10.0f * t, pos.y});
        // Blend type and mode must both be put back, or the rows drawn after this one would use
        // the effect's blending.
        context.blendType = 0;
        device.SetBlendMode(1, false);
    }
}

void SelectListItemPaneA::DrawText(RenderContext& context, TextSpriteList& drawer, UiPoint origin) {
    (void)context;
    if (hasCaption_ == 0 || kit_ == nullptr) {
        return;
    }
    const UiPart* part = kit_->GetPart(normalPart_);
    if (part == nullptr) {
        return;
    }
    // Colour bytes 0 to 255 become the drawer's 0 to 1 floats; they are set before the text is
    // added.
    for (int i = 0; i < 4; ++i) {
        drawer.colour[i] = captionColour[i] / 255.0f;
    }
    drawer.AddPlainText(Truncate(origin.x + part->x + offset_.x),
                        Truncate(origin.y - part->y + offset_.y), textFlags_, caption_);
}

bool SelectListItemPaneA::HitTest(UiPoint point, UiPoint origin) const {
    if (kit_ == nullptr) {
        return false;
    }
    return HitTestPartRect(kit_->GetPart(selectedPart_), {point.x - origin.x, point.y - origin.y});
}

// The texts and the flag array are kept as pointers, so both must outlive the item. In return, a
// flag changed later shows without rebuilding the list.
SelectListKeyItem::SelectListKeyItem(CommonUi* kit, const TextTable* texts, const uint8_t* flags,
                                     int32_t flagCount, int32_t number, UiPoint row)
    : kit_(kit), texts_(texts), flags_(flags), flagCount_(flagCount), number_(number), row_(row) {}

// A null array or a number outside it counts as a clear flag.
bool SelectListKeyItem::Flag() const {
    return flags_ != nullptr && number_ >= 0 && number_ < flagCount_ && flags_[number_] != 0;
}

// Re-read at each update, so SelectList::Decide refuses the row for as long as its flag is clear.
void SelectListKeyItem::Update() {
    enabled = Flag() ? 1 : 0;
}

void SelectListKeyItem::Draw(RenderContext& context, UiPoint origin) {
    if (kit_ == nullptr) {
        return;
    }
    const UiPoint r{origin.x + row_.x, origin.y + row_.y};
    // The row's frame is drawn even when the flag is clear; only the icon and the caption depend
    // on it.
    for (int32_t part = 0x723; part <= 0x728; ++part) {
        kit_->DrawPart(context, part, r, 0.0f, {1.0f, 1.0f}, {});
    }
    if (Flag()) {
        if (const UiPart* anchor = kit_->GetPart(0x72B)) {
            kit_->DrawKeyItemIcon(context, number_, {r.x + anchor->x, r.y - anchor->y});
        }
    }
    if (focused != 0) {
        kit_->DrawPart(context, 0x729, r, 0.0f, {1.0f, 1.0f}, {});
    }
}

void SelectListKeyItem::DrawText(RenderContext& context, TextSpriteList& drawer, UiPoint origin) {
    (void)context;
    // This part only supplies the caption's position; it is not drawn here.
    const UiPart* anchor = kit_ != nullptr ? kit_->GetPart(0x72A) : nullptr;
    if (!Flag() || anchor == nullptr || texts_ == nullptr) {
        return;
    }
    const UiPoint r{origin.x + row_.x, origin.y + row_.y};
    drawer.AddPlainText(Truncate(r.x + anchor->x), Truncate(r.y - anchor->y), kRowTextFlags,
                        texts_->Get(kKeyItemTextBase + number_));
}

// Tests the part that Draw uses as the focus highlight, so the touch area matches what lights up.
bool SelectListKeyItem::HitTest(UiPoint point, UiPoint origin) const {
    return kit_ != nullptr && HitTestPartRect(kit_->GetPart(0x729), {point.x - origin.x - row_.x,
                                                                     point.y - origin.y - row_.y});
}

// Unlike the key item's row, this one has no icon, and its frame doesn't depend on the flag.
void SelectListTextItem::Draw(RenderContext& context, UiPoint origin) {
    if (kit_ == nullptr) {
        return;
    }
    const UiPoint r{origin.x + row_.x, origin.y + row_.y};
    for (int32_t part = 0x72C; part <= 0x72E; ++part) {
        kit_->DrawPart(context, part, r, 0.0f, {1.0f, 1.0f}, {});
    }
    if (focused != 0) {
        kit_->DrawPart(context, 0x72F, r, 0.0f, {1.0f, 1.0f}, {});
    }
}

void SelectListTextItem::DrawText(RenderContext& context, TextSpriteList& drawer, UiPoint origin) {
    (void)context;
    const UiPart* anchor = kit_ != nullptr ? kit_->GetPart(0x730) : nullptr;
    if (!Flag() || anchor == nullptr || texts_ == nullptr) {
        return;
    }
    const UiPoint r{origin.x + row_.x, origin.y + row_.y};
    drawer.AddPlainText(Truncate(r.x + anchor->x), Truncate(r.y - anchor->y), kRowTextFlags,
                        texts_->Get(kDocumentTextBase + number_));
}

// Both the scroll origin and the row offset are taken off the point, the reverse of how Draw
// places the highlight.
bool SelectListTextItem::HitTest(UiPoint point, UiPoint origin) const {
    return kit_ != nullptr && HitTestPartRect(kit_->GetPart(0x72F), {point.x - origin.x - row_.x,
                                                                     point.y - origin.y - row_.y});
}
