#pragma once

// Shared pieces of the save-data tests: file images written byte by byte (so the readers are
// checked against the layout, not against the writers), a record over a temporary save
// folder whose pauses are counted instead of slept, and the example record the golden
// tests use.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "menus/save_data/common_data.h"
#include "tests/support/temp_dir.h"

namespace savetest {

using Bytes = std::vector<uint8_t>;

inline void PutU32(Bytes* image, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        (*image)[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

inline uint32_t GetU32(const Bytes& image, size_t offset) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(image[offset + i]) << (8 * i);
    }
    return value;
}

inline uint32_t F32Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A record with a distinct value in every field.
inline CommonData ExampleRecord() {
    CommonData record;
    record.Reset();
    for (int32_t slot = 0; slot < kSaveSlotCount; ++slot) {
        SaveSlotSummary& s = record.summaries[slot];
        s.stamp = 2612170900u + static_cast<uint32_t>(slot);
        s.hitPoints = 100 - slot;
        s.battery = 1000 + slot;
        s.area = slot % kAreaCount;
        s.marks = 1u | (static_cast<uint32_t>(slot) << 1 & 0xEu);
    }
    record.summaries[kContinueSlot].stamp = 1;
    record.slotListWord = 0x12345678;
    record.bestTimes = {1000, 0, 3600000, 0x7FFFFFFF};
    record.bgmVolume = 0.25f;
    record.seVolume = 0.75f;
    record.option = 2;
    for (int32_t i = 0; i < InputConfig::kEntryCount; ++i) {
        record.inputConfig.entries[i] = 0x100 * i + 7;
    }
    for (int32_t i = InputConfig::kKeyDecide; i <= InputConfig::kKeyPause; ++i) {
        record.inputConfig.entries[i] = 200 + i;
    }
    return record;
}

// A record in a fresh temporary save folder; its pauses are counted.
class SaveFolderTest : public ::testing::Test {
protected:
    SaveFolderTest() { record_.SetFolder(Folder()); }

    SaveFolder Folder(DurableFileSystem* system = nullptr) {
        return SaveFolder(dir_.path().u16string(), system, [this](uint32_t ms) {
            ++pauseSteps_;
            pausedMs_ += ms;
        });
    }
    std::filesystem::path File(const std::string& name) const { return dir_ / name; }
    void ForgetPauses() { pauseSteps_ = pausedMs_ = 0; }

    testsupport::TempDir dir_;
    CommonData record_;
    uint32_t pauseSteps_ = 0;
    uint32_t pausedMs_ = 0;
};

}  // namespace savetest
