/*
 * Converts the record to and from the two fixed-size file images. Building clears the whole image
 * and then writes the fields in order; reading checks size and version first, so a refused image
 * leaves the record untouched. The system reader also repairs volumes, the option and key codes as
 * it goes. Writer and reader must agree on every offset, since the images carry no field names.
 */
#include "menus/save_data/save_files.h"

#include <cmath>
#include <cstring>

#include "menus/save_data/common_data.h"
#include "runtime/file_base.h"

namespace {

constexpr uint32_t kSystemTimesAt = 4;
constexpr uint32_t kSystemInputAt = 32;

// A writer or reader over the caller's bytes. With no pool the stream never frees them.
template <typename Stream>
class Over : public Stream {
public:
    Over(const uint8_t* bytes, size_t size) {
        // The cast only satisfies the shared SetData signature; a reader does not write through
        // it. The bytes must outlive the stream, which holds no copy.
        this->SetData(nullptr, const_cast<uint8_t*>(bytes), static_cast<uint32_t>(size));
    }
    ~Over() { this->Close(false); }
};

// The version read signed: anything above 1 is a file of a newer program.
bool IsNewerVersion(uint32_t version) {
    // A value with the top bit set turns negative and so does not count as newer.
    return static_cast<int32_t>(version) > static_cast<int32_t>(kSaveFileVersion);
}

float CleanVolume(float volume) {
    // Tested first because NaN fails both comparisons below and would pass through unchanged.
    // Otherwise -0.2 becomes 0 and 1.5 becomes 1.
    if (std::isnan(volume)) {
        return 1.0f;
    }
    return volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
}

}  // namespace

// Five 4-byte fields and the 12 reserved bytes fill the 32-byte summary exactly; `out` must have
// room for all of them. The order here must match ReadSaveSlotSummary.
void WriteSaveSlotSummary(const SaveSlotSummary& summary, uint8_t* out) {
    Over<TlFileWriter> writer(out, kSaveSlotSummaryBytes);
    writer.WriteU32(summary.stamp);
    writer.WriteU32(static_cast<uint32_t>(summary.hitPoints));
    writer.WriteU32(static_cast<uint32_t>(summary.battery));
    writer.WriteU32(static_cast<uint32_t>(summary.area));
    writer.WriteU32(summary.marks);
    writer.WriteBytes(summary.reserved.data(), summary.reserved.size());
}

SaveSlotSummary ReadSaveSlotSummary(const uint8_t* in) {
    Over<TlFileReader> reader(in, kSaveSlotSummaryBytes);
    SaveSlotSummary summary;
    summary.stamp = reader.ReadU32();
    summary.hitPoints = reader.ReadS32();
    summary.battery = reader.ReadS32();
    summary.area = reader.ReadS32();
    summary.marks = reader.ReadU32();
    reader.ReadBytes(summary.reserved.data(), summary.reserved.size());
    return summary;
}

void BuildSlotListImage(const CommonData& record, uint8_t* out) {
    // Clears the gaps that no field covers, so the file never carries leftover bytes of the
    // caller's buffer.
    std::memset(out, 0, kSlotListBytes);
    Over<TlFileWriter> writer(out, kSlotListBytes);
    writer.WriteU32(kSaveFileVersion);
    writer.WriteU32(static_cast<uint32_t>(record.slotListWord));
    for (int32_t slot = 0; slot < kSaveSlotCount; ++slot) {
        // Each slot has its own block at a fixed stride, so a summary is placed by offset and not
        // by the writer's cursor.
        WriteSaveSlotSummary(record.summaries[slot],
                             out + kSlotListFirstBlock + kSlotListBlockBytes * slot);
    }
}

int32_t ReadSlotListImage(const uint8_t* data, size_t size, CommonData* record) {
    if (data == nullptr || size < kSlotListBytes) {
        return kFileResultOther;
    }
    Over<TlFileReader> reader(data, kSlotListBytes);
    if (IsNewerVersion(reader.ReadU32())) {
        return kSaveResultNewerVersion;
    }
    record->slotListWord = reader.ReadS32();
    for (int32_t slot = 0; slot < kSaveSlotCount; ++slot) {
        // The area is stored unchecked; SlotRowShowsSave rejects a bad one when the row is shown.
        record->summaries[slot] =
            ReadSaveSlotSummary(data + kSlotListFirstBlock + kSlotListBlockBytes * slot);
    }
    return kFileResultSuccess;
}

void BuildSystemImage(const CommonData& record, uint8_t* out) {
    std::memset(out, 0, kSystemBytes);
    Over<TlFileWriter> writer(out, kSystemBytes);
    writer.WriteU32(kSaveFileVersion);
    // No seek is needed: version 4 bytes, four times 16, two volumes 8 and option 4 end at byte
    // 32, where the reader expects the input entries.
    for (const int32_t time : record.bestTimes) {
        writer.WriteU32(static_cast<uint32_t>(time));
    }
    writer.WriteF32(record.bgmVolume);
    writer.WriteF32(record.seVolume);
    writer.WriteU32(static_cast<uint32_t>(record.option));
    for (const int32_t entry : record.inputConfig.entries) {
        writer.WriteU32(static_cast<uint32_t>(entry));
    }
}

int32_t ReadSystemImage(const uint8_t* data, size_t size, CommonData* record) {
    if (data == nullptr || size < kSystemBytes) {
        return kFileResultOther;
    }
    Over<TlFileReader> reader(data, kSystemBytes);
    const uint32_t version = reader.ReadU32();
    if (IsNewerVersion(version)) {
        return kSaveResultNewerVersion;
    }
    reader.SetCursor(kSystemTimesAt);
    for (int32_t& time : record->bestTimes) {
        time = reader.ReadS32();
    }
    record->bgmVolume = CleanVolume(reader.ReadF32());
    record->seVolume = CleanVolume(reader.ReadF32());
    const int32_t option = reader.ReadS32();
    // An option outside 0 to 2 falls back to 0, the value Reset gives.
    record->option = option >= 0 && option < kDirectionOptionCount ? option : 0;
    reader.SetCursor(kSystemInputAt);
    InputConfig& input = record->inputConfig;
    for (int32_t index = 0; index < InputConfig::kEntryCount; ++index) {
        input.entries[index] = reader.ReadS32();
    }
    // Runs after all entries are read and repairs only those with a default. In a version 0 image
    // entries 8 to 16 are replaced and 0 to 7 kept. In a version 1 image a key code of 300 in
    // entry 12 becomes 45, while pad masks stay as read because they are not table indexes.
    for (int32_t index = 0; index < InputConfig::kDefaultedEntries; ++index) {
        // Version 0 had no pause button nor keyboard keys; a key code indexes the 256-entry
        // key table and must stay inside it.
        const bool predates = version == 0 && index >= InputConfig::kPadPause;
        const int32_t value = input.entries[index];
        if (predates || (InputConfig::IsKeyEntry(index) && (value < 0 || value > 255))) {
            input.entries[index] = InputConfig::kDefaults[index];
        }
    }
    return kFileResultSuccess;
}
