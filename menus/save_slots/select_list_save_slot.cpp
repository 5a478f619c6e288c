/*
 * Draws one row of the save-slot list and tests touches against it. Pictures and text are drawn in
 * two separate passes, and both start from the same row position and the same filled test, so they
 * agree on what the row shows. Positions come from anchor parts of the UI kit, taken relative to
 * the row. The summary is read anew on each draw, so a changed slot shows at once.
 */
#include "menus/save_slots/select_list_save_slot.h"

#include "menus/save_data/common_data.h"
#include "render/render_context.h"
#include "render/text_sprite_list.h"
#include "runtime/text.h"
#include "ui/text/text_table.h"

namespace {

constexpr uint32_t kTextFlags = 0x100;
constexpr int32_t kFramePartFirst = 259;
constexpr int32_t kFramePartLast = 261;
constexpr int32_t kAreaPicturePart = 262;
constexpr int32_t kAreaNamePart = 263;
constexpr int32_t kDatePart = 264;
constexpr int32_t kTimePart = 265;
constexpr int32_t kRowPart = 266;
constexpr int32_t kOnesPart = 267;
constexpr int32_t kTensPart = 268;
// The four marks use the consecutive parts 269 to 272, one for each bit.
constexpr int32_t kFirstMarkPart = 269;
constexpr int32_t kFocusParts[2] = {273, 274};

struct StampFields {
    uint32_t year, month, day, hour, minute;
};

// Splits the decimal stamp without checking it: 2607041530 gives 26, 7, 4, 15 and 30. Unlike
// DecodeSaveStamp it has no special case for 0 or 1.
StampFields Fields(uint32_t s) {
    return {(s / 100000000u) % 100u, (s / 1000000u) % 100u, (s / 10000u) % 100u, (s / 100u) % 100u,
            s % 100u};
}

// The buffer holds 32 UTF-16 units with the terminator; the longest date here, such as 2042/12/31,
// needs 11.
std::u16string Format(const char16_t* format, uint32_t a, uint32_t b, uint32_t c) {
    char16_t buffer[32] = {};
    FormatWideStringN(buffer, 32, format, a, b, c);
    return buffer;
}

// A part the kit doesn't have adds no text. The anchor's y is subtracted because it runs against
// the text's y.
void AddAtPart(TextSpriteList& drawer, const CommonUi& kit, int32_t part, UiPoint row,
               const char16_t* text) {
    if (const UiPart* anchor = kit.GetPart(part)) {
        drawer.AddPlainText(static_cast<int32_t>(row.x + anchor->x),
                            static_cast<int32_t>(row.y - anchor->y), kTextFlags, text);
    }
}

}  // namespace

// Month and day have no leading zero: 2607041530 gives 2026/7/4.
std::u16string SlotDateText(uint32_t stamp) {
    const StampFields f = Fields(stamp);
    return Format(u"20%02u/%u/%u", f.year, f.month, f.day);
}

std::u16string SlotTimeText(uint32_t stamp) {
    const StampFields f = Fields(stamp);
    // The format has only two fields, so the last argument is just a filler.
    return Format(u"%02u:%02u", f.hour, f.minute, 0);
}

// The kit, text table and summary are borrowed and must outlive the row. The slot number also
// fixes the row's height in the list: slot 3 starts three row heights down.
SelectListSaveSlot::SelectListSaveSlot(CommonUi* kit, const TextTable* texts, int32_t slot,
                                       const SaveSlotSummary* summary)
    : SelectListItem(slot),
      kit_(kit),
      texts_(texts),
      slot_(slot),
      summary_(summary),
      y_(kRowHeight * static_cast<float>(slot)) {}

// This test comes before every use of summary_ in the drawing code, which is what makes a null
// summary harmless there.
bool SelectListSaveSlot::IsFilled() const {
    return summary_ != nullptr && SlotRowShowsSave(*summary_);
}

void SelectListSaveSlot::Draw(RenderContext& context, UiPoint origin) {
    if (kit_ == nullptr) {
        return;
    }
    const UiPoint row = RowPosition(origin);
    const bool filled = IsFilled();
    for (int32_t part = kFramePartFirst; part <= kFramePartLast; ++part) {
        kit_->DrawPartAt(context, part, row);
    }
    if (filled) {
        kit_->DrawPart(context, kAreaPicturePart, row, 0.0f, {1.0f, 1.0f},
                       {0.0f, static_cast<float>(summary_->area)});
    }
    kit_->DrawPartAt(context, kRowPart, row);
    // Both digits are drawn, even when the tens digit is 0.
    const auto [ones, tens] = NumberDigits(slot_);
    kit_->DrawPart(context, kOnesPart, row, 0.0f, {1.0f, 1.0f}, {static_cast<float>(ones), 0.0f});
    kit_->DrawPart(context, kTensPart, row, 0.0f, {1.0f, 1.0f}, {static_cast<float>(tens), 0.0f});
    if (filled) {
        for (int32_t bit = 0; bit < 4; ++bit) {
            // Marks of binary 0101 draw parts 269 and 271.
            if ((summary_->marks >> bit) & 1u) {
                kit_->DrawPartAt(context, kFirstMarkPart + bit, row);
            }
        }
    }
    if (focused != 0) {
        for (const int32_t part : kFocusParts) {
            kit_->DrawPartAt(context, part, row);
        }
    }
}

void SelectListSaveSlot::DrawText(RenderContext& context, TextSpriteList& drawer, UiPoint origin) {
    (void)context;
    if (kit_ == nullptr) {
        return;
    }
    const UiPoint row = RowPosition(origin);
    // An empty row puts its text at the area name's place and has no date or time.
    if (!IsFilled()) {
        AddAtPart(drawer, *kit_, kAreaNamePart, row,
                  texts_ != nullptr ? texts_->Get(kEmptyText) : u"");
        return;
    }
    AddAtPart(drawer, *kit_, kAreaNamePart, row,
              texts_ != nullptr ? texts_->Get(kFirstAreaText + summary_->area) : u"");
    AddAtPart(drawer, *kit_, kDatePart, row, SlotDateText(summary_->stamp).c_str());
    AddAtPart(drawer, *kit_, kTimePart, row, SlotTimeText(summary_->stamp).c_str());
}

bool SelectListSaveSlot::HitTest(UiPoint point, UiPoint origin) const {
    if (kit_ == nullptr) {
        return false;
    }
    const UiPoint row = RowPosition(origin);
    // The point is moved into the row's own coordinates first. The picture's rectangle is the
    // touch area for empty rows too, though no picture is drawn there.
    return HitTestPartRect(kit_->GetPart(kAreaPicturePart), {point.x - row.x, point.y - row.y});
}
