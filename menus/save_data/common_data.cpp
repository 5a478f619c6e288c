/*
 * Moves the record between memory and the save folder. A save builds the whole image in a zeroed
 * pool block and hands it over in one write; a load reads a whole image into a local array and
 * lets the image reader check it before the record changes. The steps report failure through
 * result codes, and the first failure ends the operation.
 */
#include "menus/save_data/common_data.h"

#include <array>

#include "menus/save_data/save_files.h"
#include "runtime/file_result.h"
#include "runtime/memory.h"

namespace {

// The write block comes from the Main pool, as every file image does.
class MainBlock {
public:
    // The allocation can fail and leave a null block, so users test get() before building an image
    // in it.
    explicit MainBlock(uint32_t size)
        : block_(static_cast<uint8_t*>(GetMemoryPool(MemoryPool::Main)->AllocZero(size))) {}
    ~MainBlock() {
        if (block_ != nullptr) {
            GetMemoryPool(MemoryPool::Main)->Free(block_);
        }
    }
    // A copy would free the same block twice.
    MainBlock(const MainBlock&) = delete;
    MainBlock& operator=(const MainBlock&) = delete;
    uint8_t* get() const { return block_; }

private:
    uint8_t* block_;
};

}  // namespace

bool SlotRowShowsSave(const SaveSlotSummary& summary) {
    // The undated stamp 1 passes, so the automatic save shows as a filled row.
    return summary.stamp != 0 && summary.area >= 0 && summary.area < kAreaCount;
}

void CommonData::Reset() {
    summaries = {};
    slotListWord = 0;
    bestTimes = {};
    option = 0;
    bgmVolume = 1.0f;
    seVolume = 1.0f;
    // Reaches entries 0 to 16 only, so the values in 17 to 31 survive a reset.
    SetDefaultKeys();
}

void CommonData::SetDefaultKeys() {
    for (int32_t index = 0; index < InputConfig::kDefaultedEntries; ++index) {
        inputConfig.entries[index] = InputConfig::kDefaults[index];
    }
}

int32_t CommonData::SaveSlotList() {
    MainBlock block(kSlotListBytes);
    if (block.get() == nullptr) {
        // Nothing was written: that is no success.
        return kFileResultOutOfMemory;
    }
    BuildSlotListImage(*this, block.get());
    const int32_t result = folder_.Write(kSlotListFileName, block.get(), kSlotListBytes);
    // The pause follows a failed write too; the write's result is already held and is what the
    // caller gets.
    folder_.Pause();
    return result;
}

int32_t CommonData::SaveSystemData() {
    MainBlock block(kSystemBytes);
    if (block.get() == nullptr) {
        return kFileResultOutOfMemory;
    }
    BuildSystemImage(*this, block.get());
    const int32_t result = folder_.Write(kSystemFileName, block.get(), kSystemBytes);
    folder_.Pause();
    return result;
}

int32_t CommonData::LoadSlotList() {
    std::array<uint8_t, kSlotListBytes> image{};
    int32_t result = folder_.Read(kSlotListFileName, image.data(), kSlotListBytes);
    if (result != kFileResultSuccess) {
        return result;
    }
    // The reader refuses an image before it stores the first field, which is why a failed load
    // leaves the record as it was.
    result = ReadSlotListImage(image.data(), image.size(), this);
    if (result != kFileResultSuccess) {
        return result;
    }
    folder_.Pause();
    return kFileResultSuccess;
}

int32_t CommonData::LoadSystemData() {
    std::array<uint8_t, kSystemBytes> image{};
    int32_t result = folder_.Read(kSystemFileName, image.data(), kSystemBytes);
    if (result != kFileResultSuccess) {
        return result;
    }
    result = ReadSystemImage(image.data(), image.size(), this);
    if (result != kFileResultSuccess) {
        return result;
    }
    folder_.Pause();
    return kFileResultSuccess;
}
