/*
 * Implements the save-file jobs that the loader queue runs: wiping every file, and saving one game
 * together with its slot-list entry. The wipe carries on past failures and returns the first one
 * as its node result. The game save goes file first, then record, then slot list, and gives its
 * outcome only through the report.
 */
#include "menus/save_data/save_data_loaders.h"

#include "menus/save_data/save_files.h"
#include "menus/save_data/save_stamp.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "runtime/file_base.h"

std::u16string GameSaveFileName(int32_t slot) {
    std::u16string name = u"game";
    for (const char digit : std::to_string(slot)) {
        name += static_cast<char16_t>(digit);
    }
    return name;
}

InitSaveDataLoader::InitSaveDataLoader(TlFileSystem* files, SaveFolder folder)
    : files_(files), folder_(std::move(folder)) {}

void InitSaveDataLoader::Execute() {
    result_ = kFileResultSuccess;
    // Without a file object nothing can be deleted, so the node fails rather than claim a fresh
    // start.
    if (files_ == nullptr) {
        result_ = kFileResultOther;
        return;
    }
    std::vector<std::u16string> names = {kSlotListFileName, kSystemFileName};
    for (int32_t slot = 0; slot < kSaveSlotCount; ++slot) {
        names.push_back(GameSaveFileName(slot));
    }
    for (const std::u16string& name : names) {
        int32_t result = kFileResultSuccess;
        // Only the first failure is kept: if "game0" fails with 8 and "game3" with 7, the result
        // is 8. A delete that fails without giving a code still counts as a failure.
        if (!folder_.Delete(*files_, name, &result) && result_ == kFileResultSuccess) {
            result_ = result != kFileResultSuccess ? result : kFileResultOther;
        }
    }
}

GameContinueSaveLoader::GameContinueSaveLoader(CommonData* record, int32_t slot,
                                               const SaveSlotSummary& summary,
                                               std::span<const uint8_t> image,
                                               SlotSaveReport* report, platform::Clock* clock)
    : record_(record),
      slot_(slot),
      summary_(summary),
      image_(image.begin(), image.end()),
      report_(report),
      clock_(clock) {}

// The result starts as a failure, so a refused slot, image size or null record reports one without
// touching the disk.
void GameContinueSaveLoader::Execute() {
    int32_t result = kFileResultOther;
    // Player slots only: slot 10 is the automatic save, which the in-game screen writes.
    if (record_ != nullptr && slot_ >= 0 && slot_ < kContinueSlot &&
        image_.size() == kGameImageBytes) {
        SaveSlotSummary stamped = summary_;
        platform::Clock* clock = clock_ != nullptr ? clock_ : platform::Current().clock;
        stamped.stamp = clock != nullptr ? EncodeSaveStamp(clock->LocalTime()) : kUndatedSlotStamp;
        result =
            record_->GetFolder().Write(GameSaveFileName(slot_), image_.data(), kGameImageBytes);
        if (result == kFileResultSuccess) {
            // The slot shows the new save only once the save is on the disk.
            record_->summaries[slot_] = stamped;
            // A failure here replaces the success of the image write, although the record already
            // holds the new summary.
            result = record_->SaveSlotList();
        }
    }
    if (report_ != nullptr) {
        report_->Set(result);
    }
}
