#pragma once

// The loader nodes that read and write the save files on the task worker.
//
// A node that fails ends the loader pass (its result becomes the queue's last result and the
// nodes behind it are thrown away), which is what the boot screen reads. The slot save of the
// save-slot screen must not end the pass, or the screen's finish node would go with it and
// the screen would wait for ever: it always succeeds as a node and hands its real outcome to
// the screen through a SlotSaveReport.

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "menus/save_data/common_data.h"
#include "runtime/loader_queue.h"

namespace platform {
class Clock;
}
class TlFileSystem;

// The bytes of a game-save image, which the in-game screen builds.
constexpr uint32_t kGameImageBytes = 5120;

// "game<slot>": the file of a game save inside the save folder.
std::u16string GameSaveFileName(int32_t slot);

// Runs one of the record's save or load operations; its result is the node's.
template <int32_t (CommonData::*Operation)()>
class CommonDataLoader : public TlLoaderNode {
public:
    explicit CommonDataLoader(CommonData* record) : record_(record) {}
    int32_t GetResult() const override { return result_; }
    void Execute() override {
        result_ = record_ != nullptr ? (record_->*Operation)() : kMissingRecordResult;
    }

private:
    static constexpr int32_t kMissingRecordResult = 14;
    CommonData* record_;
    int32_t result_ = 0;
};

class SlotListSaveLoader final : public CommonDataLoader<&CommonData::SaveSlotList> {
public:
    using CommonDataLoader::CommonDataLoader;
};
class SlotListLoadLoader final : public CommonDataLoader<&CommonData::LoadSlotList> {
public:
    using CommonDataLoader::CommonDataLoader;
};
class SystemDataSaveLoader final : public CommonDataLoader<&CommonData::SaveSystemData> {
public:
    using CommonDataLoader::CommonDataLoader;
};
class SystemDataLoadLoader final : public CommonDataLoader<&CommonData::LoadSystemData> {
public:
    using CommonDataLoader::CommonDataLoader;
};

// Deletes every save file ("savelist", "system", "game0" to "game10", in that order) through
// the save-data file object, for a fresh start. A missing file counts as deleted. The result
// is 0 when every file is gone, else the result code of the first delete that failed for
// another reason (that file and any later ones may still be there).
class InitSaveDataLoader final : public TlLoaderNode {
public:
    InitSaveDataLoader(TlFileSystem* files, SaveFolder folder);
    int32_t GetResult() const override { return result_; }
    void Execute() override;

private:
    TlFileSystem* files_;
    SaveFolder folder_;
    int32_t result_ = 0;
};

// The outcome of a slot save, for the screen that queued it: pending until the node ran,
// then its result code. Read it once the screen's finish node has marked the screen loaded.
class SlotSaveReport {
public:
    static constexpr int32_t kPending = -1;
    int32_t Get() const { return result_.load(std::memory_order_acquire); }
    bool IsDone() const { return Get() != kPending; }
    void Set(int32_t result) { result_.store(result, std::memory_order_release); }

private:
    std::atomic<int32_t> result_{kPending};
};

// Saves a game into player slot 0 to 9: writes the image to "game<slot>" and, only once that
// is on the disk, stamps the summary with the local time, stores it as the record's summary
// of the slot and writes the slot list. A failed write keeps the old file and the old
// summary. The report receives 0, or the result code of the image write when it failed, or
// of the slot-list write (the game save is then on the disk and in the record, but not yet
// in the slot list on the disk). A bad slot or image size gives 14 and writes nothing.
class GameContinueSaveLoader final : public TlLoaderNode {
public:
    // `summary` is the in-game screen's summary of the game; the image is copied. A null clock
    // is the platform's; without one the summary is stamped as filled without a date.
    GameContinueSaveLoader(CommonData* record, int32_t slot, const SaveSlotSummary& summary,
                           std::span<const uint8_t> image, SlotSaveReport* report,
                           platform::Clock* clock = nullptr);
    // Always 0, so the screen's finish node after it still runs.
    int32_t GetResult() const override { return 0; }
    void Execute() override;

private:
    CommonData* record_;
    int32_t slot_;
    SaveSlotSummary summary_;
    std::vector<uint8_t> image_;
    SlotSaveReport* report_;
    platform::Clock* clock_;
};
