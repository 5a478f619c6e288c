/*
 * Packs a local time into one decimal number and takes it apart again. Encoding clamps every field
 * before packing, so its result is at least 1010000 and can't be mistaken for the empty or undated
 * mark. Decoding trusts nothing and rejects a number whose fields are out of range.
 */
#include "menus/save_data/save_stamp.h"

namespace {

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

// The largest two-digit year whose stamp fits in 32 bits.
constexpr uint32_t kLastStampYear = 42;

}  // namespace

uint32_t EncodeSaveStamp(const platform::LocalDateTime& time) {
    // The second modulo keeps a negative year in range: -1 gives 99.
    const auto year = static_cast<uint32_t>(((time.year % 100) + 100) % 100);
    if (year > kLastStampYear) {
        return kLastSaveStamp;
    }
    const auto month = static_cast<uint32_t>(Clamp(time.month, 1, 12));
    const auto day = static_cast<uint32_t>(Clamp(time.day, 1, 31));
    const auto hour = static_cast<uint32_t>(Clamp(time.hour, 0, 23));
    const auto minute = static_cast<uint32_t>(Clamp(time.minute, 0, 59));
    // 2026/7/4 15:30 grows as 26, 2607, 260704, 26070415, 2607041530.
    return (((year * 100 + month) * 100 + day) * 100 + hour) * 100 + minute;
}

std::optional<SaveStampDate> DecodeSaveStamp(uint32_t stamp) {
    if (stamp == kEmptySlotStamp || stamp == kUndatedSlotStamp) {
        return std::nullopt;
    }
    SaveStampDate date;
    date.minute = static_cast<int32_t>(stamp % 100);
    date.hour = static_cast<int32_t>(stamp / 100 % 100);
    date.day = static_cast<int32_t>(stamp / 10000 % 100);
    date.month = static_cast<int32_t>(stamp / 1000000 % 100);
    date.year = 2000 + static_cast<int32_t>(stamp / 100000000);
    // Hour and minute need no lower test, as unsigned remainders can't be negative.
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 || date.hour > 23 ||
        date.minute > 59) {
        return std::nullopt;
    }
    return date;
}
