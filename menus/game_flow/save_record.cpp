/*
 * Lets the in-game save code work on the shared save record: it names the game-save files, turns a
 * game's summary into a slot row, stores that row and has the slot list written. StoreSlotSummary
 * changes only the row in memory, so WriteSlotList has to follow it for the row to be saved.
 */
#include "menus/game_flow/save_record.h"

#include "menus/save_data/common_data.h"
#include "menus/save_data/save_data_loaders.h"
#include "menus/save_data/save_stamp.h"
#include "platform/services.h"

namespace {

// The result of a record that is not there: the node reports a failed write.
constexpr int32_t kNoRecordResult = 14;

}  // namespace

CommonDataSaveRecord::CommonDataSaveRecord(CommonData* record, platform::Clock* clock)
    : record_(record), clock_(clock) {}

std::u16string CommonDataSaveRecord::GameSavePath(int32_t slot) const {
    const std::u16string name = GameSaveFileName(slot);
    return record_ != nullptr ? record_->GetFolder().PathOf(name) : SaveFolder().PathOf(name);
}

SaveSlotSummary CommonDataSaveRecord::SlotSummaryOf(const GameSaveSummary& summary) {
    SaveSlotSummary slot;
    slot.stamp = kUndatedSlotStamp;
    slot.hitPoints = summary.hitPoints;
    slot.battery = summary.battery;
    slot.area = summary.area;
    slot.marks = summary.marks;
    return slot;
}

void CommonDataSaveRecord::StoreSlotSummary(int32_t slot, const GameSaveSummary& summary) {
    if (record_ == nullptr || slot < 0 || slot >= kSaveSlotCount) {
        return;
    }
    SaveSlotSummary& stored = record_->summaries[static_cast<size_t>(slot)];
    // The new row replaces the old one whole, so the reserved bytes have to be copied across
    // before the assignment.
    SaveSlotSummary next = SlotSummaryOf(summary);
    next.reserved = stored.reserved;
    if (slot != kContinueSlot) {
        // With no clock from either source, a player slot keeps the undated stamp that
        // SlotSummaryOf gave it.
        platform::Clock* clock = clock_ != nullptr ? clock_ : platform::Current().clock;
        if (clock != nullptr) {
            next.stamp = EncodeSaveStamp(clock->LocalTime());
        }
    }
    stored = next;
}

int32_t CommonDataSaveRecord::WriteSlotList() {
    return record_ != nullptr ? record_->SaveSlotList() : kNoRecordResult;
}

void CommonDataSaveRecord::PauseAfterSaveAccess() {
    if (record_ != nullptr) {
        record_->GetFolder().Pause();
    }
}
