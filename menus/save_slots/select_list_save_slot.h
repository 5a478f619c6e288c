#pragma once

// One row of the save-slot list: the slot number, and for a filled slot the area picture and
// name, the date and time of the save and its progress marks. A summary whose area is not
// one of the six draws as an empty row rather than reaching past the area tables.

#include <cstdint>
#include <string>
#include <utility>

#include "ui/widgets/select_list_item.h"

struct SaveSlotSummary;

// The date and time of a stamp YYMMDDhhmm as the row prints them: "20YY/M/D" and "hh:mm".
std::u16string SlotDateText(uint32_t stamp);
std::u16string SlotTimeText(uint32_t stamp);

class SelectListSaveSlot : public SelectListItem {
public:
    static constexpr float kRowHeight = 40.0f;
    static constexpr int32_t kFirstAreaText = 1045;
    static constexpr int32_t kEmptyText = 1145;

    // The row reads the summary where it lives, so it shows what the record holds.
    SelectListSaveSlot(CommonUi* kit, const TextTable* texts, int32_t slot,
                       const SaveSlotSummary* summary);

    void Update() override {}
    void Draw(RenderContext& context, UiPoint origin) override;
    void DrawText(RenderContext& context, TextSpriteList& drawer, UiPoint origin) override;
    bool HitTest(UiPoint point, UiPoint origin) const override;

    int32_t Slot() const { return slot_; }
    bool IsFilled() const;
    // The digit cells of the number a slot shows (slot + 1): {ones, tens}.
    static std::pair<int32_t, int32_t> NumberDigits(int32_t slot) {
        return {(slot + 1) % 10, (slot + 1) / 10};
    }

private:
    UiPoint RowPosition(UiPoint origin) const { return {origin.x + x_, origin.y + y_}; }

    CommonUi* kit_;
    const TextTable* texts_;
    int32_t slot_;
    const SaveSlotSummary* summary_;
    float x_ = 0.0f;
    float y_;
};
