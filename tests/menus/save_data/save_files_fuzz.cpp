// Arbitrary bytes as the slot list and the system settings: the readers never read past the
// image, fail without changing the record, and whatever they accept is clean and survives
// being written and read again unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "menus/save_data/common_data.h"
#include "menus/save_data/save_files.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool SameSettings(const CommonData& a, const CommonData& b) {
    // Compared bit for bit: a cleaned volume is never NaN, so == is exact here.
    return a.bestTimes == b.bestTimes && a.bgmVolume == b.bgmVolume && a.seVolume == b.seVolume &&
           a.option == b.option && a.inputConfig == b.inputConfig;
}

void FuzzSlotList(const uint8_t* data, size_t size) {
    // An exact-size copy, so reading one byte past it is caught.
    const std::vector<uint8_t> image(data, data + size);
    CommonData record;
    record.Reset();
    const CommonData before = record;
    const int32_t result = ReadSlotListImage(image.data(), image.size(), &record);
    Check(result == 0 || result == 14 || result == 17);
    if (result != 0) {
        Check(record.summaries == before.summaries && record.slotListWord == before.slotListWord);
        return;
    }
    std::vector<uint8_t> again(kSlotListBytes);
    BuildSlotListImage(record, again.data());
    CommonData reread;
    Check(ReadSlotListImage(again.data(), again.size(), &reread) == 0);
    Check(reread.summaries == record.summaries && reread.slotListWord == record.slotListWord);
}

void FuzzSystem(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image(data, data + size);
    CommonData record;
    record.Reset();
    const CommonData before = record;
    const int32_t result = ReadSystemImage(image.data(), image.size(), &record);
    Check(result == 0 || result == 14 || result == 17);
    if (result != 0) {
        Check(SameSettings(record, before));
        return;
    }
    Check(record.bgmVolume >= 0.0f && record.bgmVolume <= 1.0f);
    Check(record.seVolume >= 0.0f && record.seVolume <= 1.0f);
    Check(record.option >= 0 && record.option <= 2);
    for (int32_t i = InputConfig::kKeyDecide; i <= InputConfig::kKeyPause; ++i) {
        Check(record.inputConfig.entries[i] >= 0 && record.inputConfig.entries[i] <= 255);
    }
    std::vector<uint8_t> again(kSystemBytes);
    BuildSystemImage(record, again.data());
    CommonData reread;
    Check(ReadSystemImage(again.data(), again.size(), &reread) == 0);
    Check(SameSettings(reread, record));
}

}  // namespace

// The input as it stands (short, exact and long files), then as the head of a whole image
// with zeros after it, so small inputs reach the values too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSlotList(data, size);
    FuzzSystem(data, size);
    std::vector<uint8_t> whole(data, data + size);
    if (whole.size() < kSlotListBytes) {
        whole.resize(kSlotListBytes, 0);
    }
    FuzzSlotList(whole.data(), whole.size());
    FuzzSystem(whole.data(), kSystemBytes < size ? size : kSystemBytes);
    return 0;
}
